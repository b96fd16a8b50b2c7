// The game's own rigs, liquids, bodies, the character's looks and poses.

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "vexa_core/character/pose.hpp"
#include "vexa_core/names.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_game/file/body_standards.hpp"
#include "vexa_game/file/liquid_bases.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::field;
using detail::is_good_name;
using detail::joined;
using detail::to_vec3;
using detail::within;
using vexa_core::from_name;
using vexa_core::Vec3;
using vexa_core::character::Face;
using vexa_core::character::Rig;
using vexa_core::character::RigPart;
using vexa_core::character::Role;
using vexa_core::text::fill;
using vexa_core::text::plain_form;
using vexa_core::text::quoted_form;
using vexa_core::world::Shape;

namespace {

// Longest name allowed for rigs, rig parts, liquids, bodies, variants and poses.
constexpr std::size_t max_name = 32;
constexpr std::size_t max_rig_parts = 24;
constexpr float min_part_size = 0.02F;
constexpr float max_part_size = 6.0F;
// Pivots and centres must lie within ±10 on each axis.
constexpr float max_part_offset = 10.0F;
constexpr float min_character_scale = 0.5F;
constexpr float max_character_scale = 3.0F;
// Pose angles are written in degrees and stored and checked in radians.
constexpr float degrees_to_radians = 0.017453292F;  // π/180 as a 32-bit float
constexpr float max_pose_angle = 3.1415927F;        // so that ±180° pass exactly
// Color text meaning the part takes its team's color. Such a part keeps no color of its own.
constexpr std::string_view team_color = "team";

// Each axis must lie within 0.02..6 on its own; for example, size (1, 0.01, 1) fails.
bool part_size_ok(Vec3 size) {
  return within(size.x, min_part_size, max_part_size) && within(size.y, min_part_size, max_part_size) &&
         within(size.z, min_part_size, max_part_size);
}

bool part_offset_ok(Vec3 offset) {
  // isfinite rejects NaN and infinities before the ±10 bound is applied.
  const auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) <= max_part_offset; };
  return ok(offset.x) && ok(offset.y) && ok(offset.z);
}

}  // namespace

// Rig parts and part overrides are drawn as cubes, spheres or cylinders only.
static Shape part_shape(Checker& checker, std::string_view path, std::string_view text) {
  // Any other text fails and falls back to Cube, so the part is still built.
  if (text == "cube") return Shape::Cube;
  if (text == "sphere") return Shape::Sphere;
  if (text == "cylinder") return Shape::Cylinder;
  checker.fail(path, fill(messages::part_shape, {quoted_form(text)}));
  return Shape::Cube;
}

static void check_part_size(Checker& checker, std::string_view path, Vec3 size) {
  // The failure message states the allowed range.
  if (!part_size_ok(size)) {
    checker.fail(path, fill(messages::part_size, {plain_form(min_part_size), plain_form(max_part_size)}));
  }
}

// Game rigs are searched first, then built-in rigs. An unknown name fails, the message lists the
// built-in names, and a humanoid is returned so that later steps have a rig. Game rigs cannot
// shadow built-ins, because check_rigs rejects built-in names.
Rig Checker::rig_named(std::string_view path, std::string_view name, const ByName<Rig>& rigs) {
  if (const auto found = rigs.find(name); found != rigs.end()) return found->second;
  if (auto builtin = Rig::builtin(name)) return std::move(*builtin);
  fail(path, fill(messages::rig_unknown, {quoted_form(name), joined(vexa_core::character::builtin_rig_names())}));
  return Rig::humanoid();
}

// An unknown face fails and falls back to Neutral.
Face Checker::face(std::string_view path, std::string_view name) {
  if (const auto face = from_name<Face>(name)) return *face;
  fail(path, fill(messages::face_unknown, {joined(vexa_core::character::face_names)}));
  return Face::Neutral;
}

// Each rig is built and stored even when its checks fail, so later steps that name it still find
// it.
void Checker::check_rigs(const file::GameFile& file, GameBuild& build) {
  for (const auto& [name, rig_def] : file.rigs) {
    const std::string path = field("rigs", name);
    if (!is_good_name(name, max_name) || detail::is_builtin_rig(name)) fail(path, messages::rig_name);
    const std::string parts_path = path + ".parts";
    if (rig_def.parts.empty() || rig_def.parts.size() > max_rig_parts) {
      fail(parts_path, fill(messages::rig_part_count, {detail::decimal(max_rig_parts)}));
    }
    Rig rig;
    // Game rigs always use the Free layout.
    rig.layout = vexa_core::character::RigLayout::Free;
    // Views into the file's part names stay valid only while `file` lives.
    std::set<std::string_view> part_names;  // only names that passed their check
    for (std::size_t i = 0; i < rig_def.parts.size(); ++i) {
      const file::RigPartDef& part_def = rig_def.parts[i];
      const std::string part_path = detail::element(parts_path, i);
      // A bad name or a repeated name fails. Only the first good occurrence enters the set, so a
      // socket can name only a part that passed.
      if (!is_good_name(part_def.name, max_name) || part_names.contains(part_def.name)) {
        fail(part_path + ".name", messages::part_name);
      } else {
        part_names.insert(part_def.name);
      }
      RigPart part;
      part.name = part_def.name;
      if (const auto role = from_name<Role>(part_def.role)) {
        part.role = *role;
      } else {
        fail(part_path + ".role", fill(messages::role_unknown, {joined(vexa_core::character::role_names)}));
        part.role = Role::Plain;
      }
      part.size = to_vec3(part_def.size);
      check_part_size(*this, part_path + ".size", part.size);
      part.pivot = to_vec3(part_def.pivot);
      if (!part_offset_ok(part.pivot)) fail(part_path + ".pivot", messages::part_point);
      part.center = to_vec3(part_def.center);
      if (!part_offset_ok(part.center)) fail(part_path + ".center", messages::part_point);
      part.shape = part_shape(*this, part_path + ".shape", part_def.shape);
      // "team" leaves the part's color unset.
      if (part_def.color != team_color) part.color = color(part_path + ".color", part_def.color);
      part.shade = 1.0F;
      if (part_def.material) part.material = material(part_path + ".material", *part_def.material);
      rig.parts.push_back(std::move(part));
    }
    // Each socket's key must be a known socket name, and its value must be a part name that passed
    // the name check.
    for (const auto& [socket, part_name] : rig_def.sockets) {
      const std::string socket_path = path + ".sockets." + socket;
      if (!from_name<vexa_core::character::Socket>(socket)) fail(socket_path, messages::socket_name);
      if (!part_names.contains(part_name)) fail(socket_path, fill(messages::socket_part, {quoted_form(part_name)}));
    }
    // The sockets are copied as written, even after a failure.
    rig.sockets = {rig_def.sockets.begin(), rig_def.sockets.end()};
    build.game.rigs[name] = std::move(rig);
  }
}

void Checker::check_liquids(const file::GameFile& file, GameBuild& build) {
  auto& liquids = build.game.liquids;
  // The built-in liquids are stored first under their own names, so game liquids are added beside
  // them.
  for (const std::string_view base : file::base_liquid_names) liquids[std::string(base)] = *file::base_liquid(base);
  for (const auto& [name, def] : file.liquids) {
    const std::string path = field("liquids", name);
    const bool builtin_name = file::base_liquid(name).has_value();
    // A game liquid may not reuse a built-in liquid's name.
    if (!is_good_name(name, max_name) || builtin_name) fail(path, messages::liquid_name);
    // Water is the starting point when no base is given or the base is unknown.
    vexa_core::liquid::LiquidParams liquid = *file::base_liquid("water");
    if (def.base) {
      if (auto base = file::base_liquid(*def.base)) {
        liquid = *base;
      } else {
        fail(path + ".base", fill(messages::liquid_base, {quoted_form(*def.base)}));
      }
    }
    if (def.swim) liquid.swim = *def.swim;
    if (def.dive) liquid.dive = *def.dive;
    if (def.buoyancy) liquid.buoyancy = *def.buoyancy;
    if (def.drag) liquid.drag = *def.drag;
    if (def.swim_speed) liquid.swim_speed = *def.swim_speed;
    if (def.breath) liquid.breath = *def.breath;
    if (def.damage) liquid.damage = *def.damage;
    if (def.harm) {
      if (const auto harm = from_name<vexa_core::liquid::Harm>(*def.harm)) {
        liquid.harm = *harm;
      } else {
        fail(path + ".harm", fill(messages::liquid_harm, {quoted_form(*def.harm)}));
      }
    }
    if (def.look) {
      const file::LiquidLookDef& look = *def.look;
      if (look.color) liquid.look.color = color(path + ".look.color", *look.color);
      if (look.fog_color) liquid.look.fog_color = color(path + ".look.fog_color", *look.fog_color);
      if (look.alpha) liquid.look.alpha = *look.alpha;
      if (look.waves) liquid.look.waves = *look.waves;
      if (look.glow) liquid.look.glow = *look.glow;
      if (look.fog) liquid.look.fog = *look.fog;
    }
    // The sanity test judges the liquid after every override has been applied.
    if (!liquid.is_sane()) fail(path, messages::liquid_limits);
    liquids[name] = liquid;
  }
}

void Checker::check_bodies(const file::GameFile& file, GameBuild& build) {
  for (const auto& [name, def] : file.bodies) {
    const std::string path = field("bodies", name);
    // "walker" is reserved and refused as a body name.
    if (!is_good_name(name, max_name) || name == "walker") fail(path, messages::body_name);
    auto kind = from_name<vexa_core::body::BodyKind>(def.kind);
    if (!kind) {
      fail(path + ".kind", fill(messages::body_kind, {quoted_form(def.kind)}));
      // An unknown kind fails and falls back to Walker's standard body.
      kind = vexa_core::body::BodyKind::Walker;
    }
    vexa_core::body::BodyParams params = file::standard_body(*kind);
    if (def.speed) params.speed = *def.speed;
    if (def.accel) params.accel = *def.accel;
    if (def.turn) params.turn = *def.turn;
    if (def.climb) params.climb = *def.climb;
    if (def.eye_height) params.eye_height = *def.eye_height;
    if (def.hands) params.hands = *def.hands;
    if (def.collider) {
      const std::vector<float>& values = *def.collider;
      // Two values make a capsule and three make a box. Any other count fails and keeps the
      // standard collider.
      if (values.size() == 2) {
        params.collider = vexa_core::body::Collider::capsule(values[0], values[1]);
      } else if (values.size() == 3) {
        params.collider = vexa_core::body::Collider::box({values[0], values[1], values[2]});
      } else {
        fail(path + ".collider", messages::body_collider);
      }
    }
    if (!params.is_sane()) fail(path, messages::body_limits);
    BodySpec body{params, std::nullopt};
    // Looks in build.game.rigs, so game rigs can be found here only if check_rigs has already run.
    if (def.rig) body.rig = rig_named(path + ".rig", *def.rig, build.game.rigs);
    build.game.bodies[name] = std::move(body);
  }
}

// Applies the overrides by part name to the given parts. An unknown name fails, the message lists
// the available part names, and that override is skipped.
void Checker::character_parts(std::string_view prefix, const file::NameMap<file::PartDef>& overrides,
                              std::vector<RigPart>& parts) {
  for (const auto& [part_name, part_def] : overrides) {
    const std::string path = std::string(prefix) + ".parts." + part_name;
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const RigPart& p) { return p.name == part_name; });
    if (found == parts.end()) {
      std::vector<std::string_view> names;
      for (const RigPart& part : parts) names.push_back(part.name);
      fail(path, fill(messages::part_missing, {joined(names)}));
      continue;
    }
    RigPart& part = *found;
    if (part_def.shape) part.shape = part_shape(*this, path + ".shape", *part_def.shape);
    if (part_def.size) {
      const Vec3 size = to_vec3(*part_def.size);
      check_part_size(*this, path + ".size", size);
      // A size out of range is reported and the rig's own size is kept.
      if (part_size_ok(size)) part.size = size;
    }
    if (part_def.color) {
      // "team" removes any color and resets the shade to 1.
      if (*part_def.color == team_color) {
        part.color.reset();
        part.shade = 1.0F;
      } else {
        part.color = color(path + ".color", *part_def.color);
      }
    }
    if (part_def.material) part.material = material(path + ".material", *part_def.material);
    if (part_def.visible) part.visible = *part_def.visible;
  }
}

// Scale and face of the base look or of a variant.
static void apply_scale_and_face(Checker& checker, std::string_view path, std::optional<float> scale,
                                 const std::optional<std::string>& face_name,
                                 vexa_core::character::CharacterLook& look) {
  // A scale outside 0.5..3 fails and leaves the look's scale unchanged.
  if (scale) {
    if (within(*scale, min_character_scale, max_character_scale)) {
      look.scale = *scale;
    } else {
      checker.fail(field(path, "scale"),
                   fill(messages::character_scale, {plain_form(min_character_scale), plain_form(max_character_scale)}));
    }
  }
  if (face_name) look.face = checker.face(field(path, "face"), *face_name);
}

void Checker::check_character(const file::GameFile& file, GameBuild& build) {
  const file::CharacterDef& character = file.character;
  vexa_core::character::CharacterLook base;
  // Without a named rig the base look uses the humanoid rig.
  base.rig = character.rig ? rig_named("character.rig", *character.rig, build.game.rigs) : Rig::humanoid();
  character_parts("character", character.parts, base.rig.parts);
  apply_scale_and_face(*this, "character", character.scale, character.face, base);

  for (const auto& [name, variant] : character.variants) {
    const std::string path = field("character.variants", name);
    if (!is_good_name(name, max_name)) fail(path, messages::variant_name);
    // Each variant starts from a copy of the finished base look.
    vexa_core::character::CharacterLook look = base;
    // Swapping the rig replaces the parts, so the base's part overrides are lost. Only the
    // variant's own overrides then apply.
    if (variant.rig) look.rig = rig_named(path + ".rig", *variant.rig, build.game.rigs);
    character_parts(path, variant.parts, look.rig.parts);
    apply_scale_and_face(*this, path, variant.scale, variant.face, look);
    build.game.looks.variants[name] = std::move(look);
  }
  // The base is moved only after every variant has copied it.
  build.game.looks.base = std::move(base);
}

void Checker::check_poses(const file::GameFile& file, GameBuild& build) {
  for (const auto& [name, def] : file.poses) {
    const std::string path = field("poses", name);
    const auto& builtin = vexa_core::character::builtin_pose_names;
    // A pose may not take a built-in pose's name.
    if (!is_good_name(name, max_name) || std::find(builtin.begin(), builtin.end(), name) != builtin.end()) {
      fail(path, messages::pose_name);
    }
    // Every angle is converted before checking. For example, 90° becomes about 1.5708 rad. `sink`
    // is stored unconverted.
    const vexa_core::character::JointPose pose{
        def.arm_l * degrees_to_radians,    def.arm_r * degrees_to_radians, def.arm_spread * degrees_to_radians,
        def.leg_l * degrees_to_radians,    def.leg_r * degrees_to_radians, def.head_yaw * degrees_to_radians,
        def.head_pitch * degrees_to_radians, def.sink};
    const auto angle_ok = [](float angle) { return within(angle, -max_pose_angle, max_pose_angle); };
    const bool sane = angle_ok(pose.arm_l) && angle_ok(pose.arm_r) && angle_ok(pose.arm_spread) &&
                      angle_ok(pose.leg_l) && angle_ok(pose.leg_r) && angle_ok(pose.head_yaw) &&
                      angle_ok(pose.head_pitch) && within(pose.sink, 0.0F, 1.0F);
    if (!sane) fail(path, messages::pose_range);
    // The pose is stored even when its range check fails.
    build.game.poses[name] = pose;
  }
}

}  // namespace vexa_game::validate
