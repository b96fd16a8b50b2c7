// The seven built-in rigs as tables: every part of every rig, in list order,
// with the neutral material and visible. They face +z.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "vexa_core/character/rig.hpp"

namespace vexa_core::character {
namespace {

using world::Shape;

// One row per part, field for field as RigPart takes them; build copies each field, and the
// material and visibility stay at RigPart::make's defaults. Values must stay inside the bounds
// CharacterLook::is_sane checks; the bee's wing thickness of 0.02 already sits exactly at the
// smallest size allowed.
struct PartRow {
  std::string_view name;
  Role role;
  Shape shape;
  Vec3 size;
  Vec3 pivot;
  Vec3 center;
  std::optional<Rgb> color;  // absent: team colour
  // Scales the team colour only, so a row with a fixed colour ignores it; the car's cabin at 0.7
  // shows a team channel of 1.0 as 0.7.
  float shade;
};

// The part is named by its row name, so renaming a row means renaming it in its socket rows too.
struct SocketRow {
  std::string_view socket;
  std::string_view part;
};

// The spans view namespace-scope constexpr arrays, so they stay valid for the whole program.
struct BuiltinRig {
  std::string_view name;
  RigLayout layout;
  std::span<const PartRow> parts;
  std::span<const SocketRow> sockets;
};

constexpr std::optional<Rgb> team = std::nullopt;
constexpr Rgb dark{0.08F, 0.08F, 0.1F};
constexpr Vec3 origin{0.0F, 0.0F, 0.0F};

// In the Humanoid layout parts are placed by role from their sizes, so every pivot and centre here
// is the origin; the legs' 0.55 shade darkens the team colour on them only.
constexpr PartRow humanoid_parts[] = {
    {"torso", Role::Torso, Shape::Cube, {0.6F, 0.7F, 0.36F}, origin, origin, team, 1.0F},
    {"head", Role::Head, Shape::Cube, {0.42F, 0.42F, 0.42F}, origin, origin, Rgb{0.96F, 0.8F, 0.62F}, 1.0F},
    {"eye_l", Role::EyeL, Shape::Cube, {0.08F, 0.08F, 0.08F}, origin, origin, dark, 1.0F},
    {"eye_r", Role::EyeR, Shape::Cube, {0.08F, 0.08F, 0.08F}, origin, origin, dark, 1.0F},
    {"arm_l", Role::ArmL, Shape::Cube, {0.2F, 0.7F, 0.2F}, origin, origin, team, 1.0F},
    {"arm_r", Role::ArmR, Shape::Cube, {0.2F, 0.7F, 0.2F}, origin, origin, team, 1.0F},
    {"leg_l", Role::LegL, Shape::Cube, {0.26F, 0.7F, 0.26F}, origin, origin, team, 0.55F},
    {"leg_r", Role::LegR, Shape::Cube, {0.26F, 0.7F, 0.26F}, origin, origin, team, 0.55F},
    {"mouth", Role::Mouth, Shape::Cube, {0.14F, 0.03F, 0.04F}, origin, origin, dark, 1.0F},
};

constexpr Rgb bee_yellow{0.95F, 0.75F, 0.15F};
constexpr Rgb bee_eye{0.9F, 0.9F, 0.9F};
constexpr Rgb bee_wing{0.85F, 0.95F, 1.0F};
// Each wing's centre offset of ±0.16 is half its 0.32 span, so its inner edge sits on its pivot:
// wing_l stands at x -0.26 and spans -0.1 to -0.42, turning about its root.
constexpr PartRow bee_parts[] = {
    {"body", Role::Body, Shape::Sphere, {0.36F, 0.3F, 0.5F}, origin, origin, bee_yellow, 1.0F},
    {"stripe", Role::Plain, Shape::Sphere, {0.37F, 0.31F, 0.12F}, origin, origin, dark, 1.0F},
    {"head", Role::Head, Shape::Sphere, {0.24F, 0.24F, 0.24F}, {0.0F, 0.05F, 0.3F}, origin, dark, 1.0F},
    {"eye_l", Role::EyeL, Shape::Cube, {0.06F, 0.06F, 0.06F}, {-0.07F, 0.1F, 0.4F}, origin, bee_eye, 1.0F},
    {"eye_r", Role::EyeR, Shape::Cube, {0.06F, 0.06F, 0.06F}, {0.07F, 0.1F, 0.4F}, origin, bee_eye, 1.0F},
    {"wing_l",
     Role::WingL,
     Shape::Cube,
     {0.32F, 0.02F, 0.18F},
     {-0.1F, 0.17F, 0.0F},
     {-0.16F, 0.0F, 0.0F},
     bee_wing,
     1.0F},
    {"wing_r",
     Role::WingR,
     Shape::Cube,
     {0.32F, 0.02F, 0.18F},
     {0.1F, 0.17F, 0.0F},
     {0.16F, 0.0F, 0.0F},
     bee_wing,
     1.0F},
    {"sting", Role::Tail, Shape::Cube, {0.06F, 0.06F, 0.16F}, {0.0F, -0.02F, -0.3F}, origin, dark, 1.0F},
};
// Unlike the other free rigs, the bee also carries a face socket, on its head.
constexpr SocketRow bee_sockets[] = {{"back", "body"}, {"face", "head"}};

// The back legs carry the opposite side's role so that diagonal legs swing together.
constexpr Rgb horse_brown{0.45F, 0.28F, 0.15F};
constexpr Vec3 horse_leg{0.18F, 0.8F, 0.18F};
// The y offset of -0.4 is half the 0.8 leg length, so each leg hangs from its hip pivot: with
// pivot y -0.3 it spans -0.3 to -1.1 and turns about its top.
constexpr Vec3 horse_leg_center{0.0F, -0.4F, 0.0F};
constexpr PartRow horse_parts[] = {
    {"body", Role::Body, Shape::Cube, {0.6F, 0.6F, 1.4F}, {0.0F, -0.2F, 0.0F}, origin, horse_brown, 1.0F},
    {"neck", Role::Plain, Shape::Cube, {0.3F, 0.6F, 0.3F}, {0.0F, 0.25F, 0.65F}, origin, horse_brown, 1.0F},
    {"head", Role::Head, Shape::Cube, {0.28F, 0.3F, 0.5F}, {0.0F, 0.5F, 0.8F}, {0.0F, 0.0F, 0.2F}, horse_brown, 1.0F},
    {"eye_l", Role::EyeL, Shape::Cube, {0.06F, 0.06F, 0.06F}, {-0.14F, 0.58F, 1.0F}, origin, dark, 1.0F},
    {"eye_r", Role::EyeR, Shape::Cube, {0.06F, 0.06F, 0.06F}, {0.14F, 0.58F, 1.0F}, origin, dark, 1.0F},
    {"leg_fl", Role::LegL, Shape::Cube, horse_leg, {-0.22F, -0.3F, 0.5F}, horse_leg_center, horse_brown, 1.0F},
    {"leg_fr", Role::LegR, Shape::Cube, horse_leg, {0.22F, -0.3F, 0.5F}, horse_leg_center, horse_brown, 1.0F},
    {"leg_bl", Role::LegR, Shape::Cube, horse_leg, {-0.22F, -0.3F, -0.5F}, horse_leg_center, horse_brown, 1.0F},
    {"leg_br", Role::LegL, Shape::Cube, horse_leg, {0.22F, -0.3F, -0.5F}, horse_leg_center, horse_brown, 1.0F},
    {"tail", Role::Tail, Shape::Cube, {0.1F, 0.5F, 0.1F}, {0.0F, 0.0F, -0.7F}, {0.0F, -0.25F, 0.0F}, dark, 1.0F},
};
// Shared by the horse, car, helicopter and plane, whose carrying part is named "body".
constexpr SocketRow body_on_back[] = {{"back", "body"}};

constexpr Vec3 car_wheel{0.25F, 0.5F, 0.5F};
// All four wheels share Role::Wheel, so unlike the horse's legs they are not split by side.
constexpr PartRow car_parts[] = {
    {"body", Role::Body, Shape::Cube, {1.5F, 0.45F, 2.8F}, {0.0F, -0.05F, 0.0F}, origin, team, 1.0F},
    {"cabin", Role::Plain, Shape::Cube, {1.2F, 0.45F, 1.3F}, {0.0F, 0.4F, -0.2F}, origin, team, 0.7F},
    {"wheel_fl", Role::Wheel, Shape::Cylinder, car_wheel, {-0.8F, -0.25F, 0.9F}, origin, dark, 1.0F},
    {"wheel_fr", Role::Wheel, Shape::Cylinder, car_wheel, {0.8F, -0.25F, 0.9F}, origin, dark, 1.0F},
    {"wheel_bl", Role::Wheel, Shape::Cylinder, car_wheel, {-0.8F, -0.25F, -0.9F}, origin, dark, 1.0F},
    {"wheel_br", Role::Wheel, Shape::Cylinder, car_wheel, {0.8F, -0.25F, -0.9F}, origin, dark, 1.0F},
};

// The main blade takes Role::Rotor and the tail blade Role::Propeller, so the pose animation can
// treat the two apart.
constexpr PartRow helicopter_parts[] = {
    {"body", Role::Body, Shape::Sphere, {1.2F, 1.0F, 2.2F}, {0.0F, 0.1F, 0.2F}, origin, team, 1.0F},
    {"boom", Role::Plain, Shape::Cube, {0.3F, 0.3F, 2.2F}, {0.0F, 0.3F, -1.8F}, origin, team, 0.8F},
    {"mast", Role::Plain, Shape::Cube, {0.12F, 0.45F, 0.12F}, {0.0F, 0.75F, 0.2F}, origin, dark, 1.0F},
    {"rotor", Role::Rotor, Shape::Cube, {0.12F, 0.05F, 5.0F}, {0.0F, 0.98F, 0.2F}, origin, dark, 1.0F},
    {"tail_rotor", Role::Propeller, Shape::Cube, {0.05F, 1.0F, 0.12F}, {0.2F, 0.5F, -2.8F}, origin, dark, 1.0F},
    {"skid_l", Role::Plain, Shape::Cube, {0.08F, 0.08F, 2.0F}, {-0.6F, -0.55F, 0.2F}, origin, dark, 1.0F},
    {"skid_r", Role::Plain, Shape::Cube, {0.08F, 0.08F, 2.0F}, {0.6F, -0.55F, 0.2F}, origin, dark, 1.0F},
};

constexpr PartRow plane_parts[] = {
    {"body", Role::Body, Shape::Cylinder, {0.8F, 0.8F, 3.6F}, origin, origin, team, 1.0F},
    {"wing_l", Role::WingL, Shape::Cube, {2.6F, 0.08F, 0.9F}, {-0.4F, 0.0F, 0.2F}, {-1.3F, 0.0F, 0.0F}, team, 0.9F},
    {"wing_r", Role::WingR, Shape::Cube, {2.6F, 0.08F, 0.9F}, {0.4F, 0.0F, 0.2F}, {1.3F, 0.0F, 0.0F}, team, 0.9F},
    {"fin", Role::Tail, Shape::Cube, {0.08F, 0.7F, 0.6F}, {0.0F, 0.6F, -1.6F}, origin, team, 0.9F},
    {"stabilizer", Role::Plain, Shape::Cube, {1.4F, 0.06F, 0.5F}, {0.0F, 0.3F, -1.6F}, origin, team, 0.9F},
    {"propeller", Role::Propeller, Shape::Cube, {1.6F, 0.1F, 0.05F}, {0.0F, 0.0F, 1.85F}, origin, dark, 1.0F},
};

constexpr PartRow boat_parts[] = {
    {"hull", Role::Body, Shape::Cube, {1.4F, 0.35F, 3.0F}, {0.0F, -0.2F, 0.0F}, origin, team, 1.0F},
    {"side_l", Role::Plain, Shape::Cube, {0.12F, 0.45F, 2.6F}, {-0.66F, 0.05F, -0.1F}, origin, team, 0.8F},
    {"side_r", Role::Plain, Shape::Cube, {0.12F, 0.45F, 2.6F}, {0.66F, 0.05F, -0.1F}, origin, team, 0.8F},
    {"bow", Role::Plain, Shape::Cube, {0.9F, 0.45F, 0.5F}, {0.0F, 0.05F, 1.35F}, origin, team, 0.8F},
    {"stern", Role::Plain, Shape::Cube, {1.4F, 0.45F, 0.12F}, {0.0F, 0.05F, -1.42F}, origin, team, 0.8F},
    {"bench", Role::Plain, Shape::Cube, {1.2F, 0.08F, 0.3F}, origin, origin, team, 0.6F},
    {"motor", Role::Plain, Shape::Cube, {0.3F, 0.45F, 0.3F}, {0.0F, 0.15F, -1.6F}, origin, dark, 1.0F},
    {"propeller", Role::Propeller, Shape::Cube, {0.5F, 0.06F, 0.04F}, {0.0F, -0.35F, -1.62F}, origin, dark, 1.0F},
};
// The boat's main part is called "hull", so its back socket names that instead of "body".
constexpr SocketRow hull_on_back[] = {{"back", "hull"}};

// This order is the one builtin_rig_names reports and Rig::builtin searches; the humanoid alone
// uses role placement and carries no sockets, hence its empty span.
constexpr BuiltinRig builtin_rigs[] = {
    {"humanoid", RigLayout::Humanoid, humanoid_parts, {}},
    {"bee", RigLayout::Free, bee_parts, bee_sockets},
    {"horse", RigLayout::Free, horse_parts, body_on_back},
    {"car", RigLayout::Free, car_parts, body_on_back},
    {"helicopter", RigLayout::Free, helicopter_parts, body_on_back},
    {"plane", RigLayout::Free, plane_parts, body_on_back},
    {"boat", RigLayout::Free, boat_parts, hull_on_back},
};

// Rig::humanoid takes entry 0 without searching by name, so moving another rig first fails the
// build here.
static_assert(builtin_rigs[0].name == "humanoid");

// Produces a new, independent Rig on each call, turning the string_view names into owned strings
// so the result can be changed without touching the tables.
Rig build(const BuiltinRig& table) {
  Rig rig;
  rig.layout = table.layout;
  // One part per row, in row order, so lookups where the first match wins follow the table order.
  rig.parts.reserve(table.parts.size());
  for (const PartRow& row : table.parts) {
    // make supplies name, role and size over its team-coloured cube-at-origin defaults; the
    // remaining row fields are copied over it.
    RigPart part = RigPart::make(std::string(row.name), row.role, row.size);
    part.shape = row.shape;
    part.pivot = row.pivot;
    part.center = row.center;
    part.color = row.color;
    part.shade = row.shade;
    rig.parts.push_back(std::move(part));
  }
  // std::map::emplace does not overwrite, so a repeated socket name would keep its first part.
  for (const SocketRow& row : table.sockets) rig.sockets.emplace(row.socket, row.part);
  return rig;
}

}  // namespace

// Skips the name search that builtin("humanoid") would make.
Rig Rig::humanoid() { return build(builtin_rigs[0]); }

// Exact, case-sensitive match over the tables in order; an unknown name yields nullopt.
std::optional<Rig> Rig::builtin(std::string_view name) {
  for (const BuiltinRig& table : builtin_rigs) {
    if (table.name == name) return build(table);
  }
  return std::nullopt;
}

std::span<const std::string_view> builtin_rig_names() {
  // Filled once at compile time from the table, so its length follows builtin_rigs; being static,
  // the returned span stays valid for the whole program.
  static constexpr auto names = [] {
    std::array<std::string_view, std::size(builtin_rigs)> result{};
    for (std::size_t index = 0; index < result.size(); ++index) result[index] = builtin_rigs[index].name;
    return result;
  }();
  return names;
}

}  // namespace vexa_core::character
