// One object definition checked and turned into its ObjectSpec.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::to_vec3;
using detail::within;
using vexa_core::Quat;
using vexa_core::Vec2;
using vexa_core::Vec3;
using vexa_core::text::fill;
using vexa_core::text::quoted_form;
using vexa_core::world::Shape;

namespace {

// Largest size along any axis and largest prism height, in metres; the same 2000 appears in
// messages::size and messages::prism_height.
constexpr float max_size = 2000.0F;
constexpr float degrees_to_radians = 0.017453292F;  // π/180 as a 32-bit float
// Inclusive corner range for a prism polygon: 3 and 64 corners both pass.
constexpr std::size_t min_prism_corners = 3;
constexpr std::size_t max_prism_corners = 64;
// Bounds the absolute value of each corner coordinate on its own axis, so a corner at (2000,
// -2000) passes.
constexpr float max_prism_corner = 2000.0F;
// Floor for a prism's width and depth in its scale. Corners that all share one x therefore still
// give a width of 0.01 instead of 0.
constexpr float min_prism_extent = 0.01F;
constexpr std::size_t max_tags = 8;
constexpr std::size_t max_tag = 32;
// Inclusive bounds, in seconds, on despawn_after.
constexpr float min_lifetime = 0.1F;
constexpr float max_lifetime = 600.0F;

struct ParsedShape {
  Shape shape = Shape::Cube;
  bool prism = false;
};

// Only the five exact lowercase words match; any other case or surrounding white space yields
// nullopt.
std::optional<ParsedShape> parse_shape(std::string_view text) {
  if (text == "cube") return ParsedShape{Shape::Cube, false};
  if (text == "sphere") return ParsedShape{Shape::Sphere, false};
  if (text == "cylinder") return ParsedShape{Shape::Cylinder, false};
  if (text == "capsule") return ParsedShape{Shape::Capsule, false};
  if (text == "prism") return ParsedShape{Shape::Cube, true};
  return std::nullopt;
}

// A NaN or infinite value fails isfinite, and zero or a negative value fails v > 0, so a size such
// as (1, 0, 1) is rejected.
bool size_ok(Vec3 size) {
  const auto ok = [](float v) { return std::isfinite(v) && v > 0.0F && v <= max_size; };
  return ok(size.x) && ok(size.y) && ok(size.z);
}

// Builds a unit quaternion with the sine term on the chosen axis and the cosine last. Axis 0 is x,
// 1 is y, and any other value is z. For 90 degrees about y, s = c ≈ 0.7071, giving {0, 0.7071, 0,
// 0.7071}.
Quat axis_turn(float radians, int axis) {
  const float s = std::sin(radians * 0.5F);
  const float c = std::cos(radians * 0.5F);
  switch (axis) {
    case 0:
      return {s, 0.0F, 0.0F, c};
    case 1:
      return {0.0F, s, 0.0F, c};
    default:
      return {0.0F, 0.0F, s, c};
  }
}

// Yaw about y, then pitch about the turned x, then roll about the twice-turned z.
Quat rotation_from_degrees(Vec3 degrees) {
  const Quat qx = axis_turn(degrees.x * degrees_to_radians, 0);
  const Quat qy = axis_turn(degrees.y * degrees_to_radians, 1);
  const Quat qz = axis_turn(degrees.z * degrees_to_radians, 2);
  // Quaternion products do not commute, so reordering these factors changes the result whenever
  // two angles are nonzero.
  return multiply(multiply(qy, qx), qz);
}

// Fails when there are more than 8 tags, or when any tag is blank or longer than 32 code points.
// Length is counted in code points, not bytes, so a 32-letter Cyrillic tag passes.
bool tags_ok(const std::vector<std::string>& tags) {
  if (tags.size() > max_tags) return false;
  return std::all_of(tags.begin(), tags.end(), [](const std::string& tag) {
    return !vexa_core::text::is_blank(tag) && vexa_core::text::code_point_count(tag) <= max_tag;
  });
}

// The steps of Checker::object, in its order. `base` is the object's path.

ParsedShape checked_shape(Checker& checker, const std::string& base, std::string_view text) {
  // An unknown word is reported, and the default ParsedShape, a non-prism cube, is returned so the
  // later steps still run.
  if (const auto parsed = parse_shape(text)) return *parsed;
  checker.fail(base + ".shape", fill(messages::shape_unknown, {quoted_form(text)}));
  return {};
}

// A prism's size is its polygon's, so only other shapes check the written one.
Vec3 checked_size(Checker& checker, const std::string& base, const file::ObjectPlacement& placement,
                  ParsedShape shape) {
  // The size is returned even when invalid so the spec stays filled; for a prism, check_prism
  // later replaces this scale.
  const Vec3 size = to_vec3(placement.size);
  if (!shape.prism && !size_ok(size)) {
    checker.fail(base + ".size", fill(messages::size, {vexa_core::text::vector_form(size)}));
  }
  return size;
}

Quat checked_rotation(Checker& checker, const std::string& base, const file::ObjectPlacement& placement) {
  // A non-finite angle is reported but still converted, so the quaternion may hold NaN. Any
  // reported problem already keeps load from yielding a game.
  const Vec3 degrees = to_vec3(placement.rotation);
  if (!std::isfinite(degrees.x) || !std::isfinite(degrees.y) || !std::isfinite(degrees.z)) {
    checker.fail(base + ".rotation", messages::rotation);
  }
  return rotation_from_degrees(degrees);
}

// The polygon, height and body of a prism checked, and the checked object's placement
// moved from the written position to the centre of the polygon's bounds.
void check_prism(Checker& checker, const std::string& base, const file::ObjectDef& def, ObjectSpec& spec) {
  // Dereferences def.look without a check, and reads spec.placement's rotation and translation, so
  // both must be set before this runs.
  const file::ObjectLook& look = *def.look;
  const std::size_t n = look.points.size();
  // An empty list gets prism_no_points. Counts of 1, 2 or above 64 get prism_corner_count instead,
  // never both.
  if (n == 0) {
    checker.fail(base + ".points", messages::prism_no_points);
  } else if (n < min_prism_corners || n > max_prism_corners) {
    checker.fail(base + ".points", messages::prism_corner_count);
  }
  // The loop breaks at the first corner that is out of range, so that problem is reported at most
  // once per prism.
  for (const file::Point2& corner : look.points) {
    const auto ok = [](float v) { return std::isfinite(v) && std::fabs(v) <= max_prism_corner; };
    if (!ok(corner[0]) || !ok(corner[1])) {
      checker.fail(base + ".points", messages::prism_corner_range);
      break;
    }
  }
  // Stays 1 when no height is given, so the centring below still works with a finite value.
  float height = 1.0F;
  if (!look.height) {
    checker.fail(base + ".height", messages::prism_no_height);
  } else {
    height = *look.height;
    if (!(std::isfinite(height) && height > 0.0F && height <= max_size)) {
      checker.fail(base + ".height", messages::prism_height);
    }
  }
  if (def.body != file::BodyDef::trigger) checker.fail(base + ".body", messages::prism_body);

  // Without corners, the centre and extents stay zero, and the scale falls to the 0.01 floor in x
  // and z.
  float cx = 0.0F, cz = 0.0F, width = 0.0F, depth = 0.0F;
  if (n > 0) {
    // Finds the polygon's axis-aligned bounds in x and z. For example, corners (0,0), (4,0) and
    // (4,2) give centre (2, 1), width 4 and depth 2.
    float min_x = std::numeric_limits<float>::infinity(), max_x = -min_x;
    float min_z = min_x, max_z = -min_x;
    for (const file::Point2& corner : look.points) {
      min_x = std::min(min_x, corner[0]), max_x = std::max(max_x, corner[0]);
      min_z = std::min(min_z, corner[1]), max_z = std::max(max_z, corner[1]);
    }
    cx = (min_x + max_x) / 2.0F, cz = (min_z + max_z) / 2.0F;
    width = max_x - min_x, depth = max_z - min_z;
  }
  std::vector<Vec2> corners;
  corners.reserve(n);
  // Corners are stored relative to the centre of the bounds, so in the example above (0,0) becomes
  // (-2,-1).
  for (const file::Point2& corner : look.points) corners.push_back({corner[0] - cx, corner[1] - cz});
  spec.corners = std::move(corners);
  // The scale becomes the bounds and the height, replacing the written size that checked_size left
  // unchecked for prisms.
  spec.placement.scale = {std::max(width, min_prism_extent), height, std::max(depth, min_prism_extent)};
  const Vec3 position = spec.placement.translation;
  // The offset to the centre, including half the height upward, is turned by the object's rotation
  // before it is added. The written position thus marks the polygon's origin at its base. With no
  // rotation and height 3, the example above moves the position by (2, 1.5, 1).
  const Vec3 offset = rotate(spec.placement.rotation, {cx, height / 2.0F, cz});
  spec.placement.translation = {position.x + offset.x, position.y + offset.y, position.z + offset.z};
}

// The liquid's name as written and its parameters.
using NamedLiquid = std::pair<std::string, vexa_core::liquid::LiquidParams>;

// Yields a liquid only for a liquid body whose name is found in tables.liquids. Any other body
// just gets a complaint if it names a liquid. Dereferences def.role.
std::optional<NamedLiquid> checked_liquid(Checker& checker, const std::string& base, const file::ObjectDef& def,
                                          const ObjectContext& context) {
  const file::ObjectRole& role = *def.role;
  if (def.body != file::BodyDef::liquid) {
    if (role.liquid) checker.fail(base + ".liquid", messages::liquid_not_volume);
    return std::nullopt;
  }
  std::optional<NamedLiquid> liquid;
  if (!role.liquid) {
    checker.fail(base + ".liquid", messages::liquid_missing);
  } else if (const auto found = context.tables.liquids.find(*role.liquid); found != context.tables.liquids.end()) {
    liquid.emplace(*role.liquid, found->second);
  } else {
    checker.fail(base + ".liquid", fill(messages::liquid_unknown, {quoted_form(*role.liquid)}));
  }
  // Runs for every liquid body, even one whose liquid was missing or unknown. An empty behaviour
  // list passes, since all_of over nothing is true.
  const bool only_detectors = std::all_of(
      role.behaviors.begin(), role.behaviors.end(),
      [](const file::BehaviorDef& b) { return std::holds_alternative<file::BehaviorDef::Detector>(b.value); });
  if (!only_detectors) checker.fail(base + ".behaviors", messages::liquid_behaviors);
  return liquid;
}

// Each behaviour in list order, then the rule that an object moves one way at most.
std::vector<Behavior> checked_behaviors(Checker& checker, const std::string& base, const file::ObjectDef& def,
                                        const ObjectContext& context) {
  const std::vector<file::BehaviorDef>& definitions = def.role->behaviors;
  // One SeenKinds is passed to every Checker::behavior call for this object, so state recorded for
  // one behaviour is visible to the later ones.
  Checker::SeenKinds seen;
  std::vector<Behavior> behaviors;
  behaviors.reserve(definitions.size());
  const std::string behaviors_path = base + ".behaviors";
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    // Every result is kept, even when its checks failed, so the spec's list matches the written
    // one index for index.
    behaviors.push_back(checker.behavior(detail::element(behaviors_path, i), definitions[i], def, context, seen));
  }
  // The argument is a default-constructed value used only for its type, so has tests the kind of
  // behaviour, not any field.
  const auto has = [&](auto kind) {
    return std::any_of(behaviors.begin(), behaviors.end(),
                       [](const Behavior& b) { return std::holds_alternative<decltype(kind)>(b.value); });
  };
  // An object with several platforms and doors still gets this problem only once.
  if (has(Behavior::MovingPlatform{}) && has(Behavior::Door{})) checker.fail(behaviors_path, messages::platform_and_door);
  return behaviors;
}

std::optional<std::size_t> checked_script(Checker& checker, const std::string& base, const file::ObjectRole& role,
                                          const ObjectContext& context) {
  if (!role.script) return std::nullopt;
  // script_positions maps a script name to its index in tables.scripts, and that index is what the
  // spec stores.
  const auto found = context.tables.script_positions.find(*role.script);
  if (found == context.tables.script_positions.end()) {
    checker.fail(base + ".script", fill(messages::script_unknown, {quoted_form(*role.script)}));
    return std::nullopt;
  }
  if (context.tables.scripts[found->second].side == file::Side::client) {
    checker.fail(base + ".script", messages::object_client_script);
  }
  return found->second;
}

// The check runs on the untrimmed text, so surrounding spaces count toward the 32 code points.
// Only the stored tags are trimmed.
std::vector<std::string> checked_tags(Checker& checker, const std::string& base, const file::ObjectNaming& naming) {
  if (!tags_ok(naming.tags)) checker.fail(base + ".tags", messages::tags);
  std::vector<std::string> tags;
  tags.reserve(naming.tags.size());
  for (const std::string& tag : naming.tags) tags.emplace_back(vexa_core::text::trim_white_space(tag));
  return tags;
}

std::optional<std::uint32_t> checked_lifetime(Checker& checker, const std::string& base,
                                              const file::ObjectRole& role) {
  if (!role.despawn_after) return std::nullopt;
  // Out-of-range values are reported, yet the value is still converted to ticks below.
  if (!within(*role.despawn_after, min_lifetime, max_lifetime)) checker.fail(base + ".despawn_after", messages::lifetime);
  return vexa_core::time::ticks_at_least_one(*role.despawn_after);
}

std::optional<std::string> checked_rig(Checker& checker, const std::string& base, const file::ObjectRole& role,
                                       const ObjectContext& context) {
  if (!role.rig) return std::nullopt;
  // A name passes if it is either a custom rig from tables.rigs or a built-in one. The name is
  // returned even when it is unknown.
  if (!context.tables.rigs.contains(*role.rig) && !detail::is_builtin_rig(*role.rig)) {
    checker.fail(base + ".rig", fill(messages::object_rig,
                                     {quoted_form(*role.rig), detail::joined(vexa_core::character::builtin_rig_names())}));
  }
  return *role.rig;
}

}  // namespace


// Runs the numbered steps in order. Each step reports problems through fail and carries on, so one
// object can add several problems and still yields a full ObjectSpec. Dereferences placement,
// look, role and naming without checks. Steps 3 and 4 must come before step 5, because check_prism
// reads the rotation and the position.
ObjectSpec Checker::object(std::string_view path, const file::ObjectDef& def, const ObjectContext& context) {
  const std::string base(path);
  const file::ObjectPlacement& placement = *def.placement;
  const file::ObjectLook& look = *def.look;
  ObjectSpec spec;
  spec.body = def.body;

  // 1. Shape.
  const ParsedShape shape = checked_shape(*this, base, look.shape);
  spec.primitive.shape = shape.shape;

  // 2. Size.
  spec.placement.scale = checked_size(*this, base, placement, shape);

  // 3. Rotation.
  spec.placement.rotation = checked_rotation(*this, base, placement);

  // 4. Position.
  spec.placement.translation = point(base + ".position", placement.position ? to_vec3(*placement.position) : Vec3{});

  // 5. Prism polygon, 6. points and height on other shapes.
  if (shape.prism) {
    check_prism(*this, base, def, spec);
  } else if (!look.points.empty() || look.height) {
    fail(base + ".points", messages::points_not_prism);
  }

  // 7. Colour, 8. material.
  spec.primitive.color = color(base + ".color", look.color);
  spec.primitive.material = material(base + ".material", look.material);
  // A prism is never drawn, whatever visible says.
  spec.visible = def.visible && !shape.prism;

  // 9. Liquid.
  spec.liquid = checked_liquid(*this, base, def, context);

  // 10. Behaviours, 11. one movement at most.
  spec.behaviors = checked_behaviors(*this, base, def, context);

  // 12. Script.
  spec.script = checked_script(*this, base, *def.role, context);

  // 13. Tags.
  spec.tags = checked_tags(*this, base, *def.naming);

  // 14. Lifetime.
  spec.lifetime = checked_lifetime(*this, base, *def.role);

  // 15. Rig.
  spec.rig = checked_rig(*this, base, *def.role, context);

  // 16. Name; the id is the list's to give.
  if (def.naming->name) spec.name = vexa_core::text::trim_white_space(*def.naming->name);
  // spec.id is left at its default here; check_objects sets it from the written id or the list
  // index.
  return spec;
}

}  // namespace vexa_game::validate
