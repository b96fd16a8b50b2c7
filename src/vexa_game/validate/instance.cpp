// Arena copies and the placement of what an arena holds into a copy.

#include <algorithm>

#include "vexa_game/validate/arena.hpp"

namespace vexa_game::validate {

using vexa_core::Quat;
using vexa_core::Vec3;
using vexa_core::world::NetId;

// Expects a unit quaternion: the result's length is |v| times |q|². With q = (0, 0.7071, 0,
// 0.7071), a quarter turn about y, and v = (1,0,0): uu = 0.5, uv = 0, s = 0, cross =
// (0,0,-0.7071), giving (0,0,-1).
Vec3 rotate(Quat q, Vec3 v) {
  // v' = v·(w² − |u|²) + 2(u·v)·u + 2w·(u × v)
  const float uu = q.x * q.x + q.y * q.y + q.z * q.z;
  const float uv = q.x * v.x + q.y * v.y + q.z * v.z;
  const float s = q.w * q.w - uu;
  const Vec3 cross{q.y * v.z - q.z * v.y, q.z * v.x - q.x * v.z, q.x * v.y - q.y * v.x};
  return {v.x * s + 2.0F * uv * q.x + 2.0F * q.w * cross.x, v.y * s + 2.0F * uv * q.y + 2.0F * q.w * cross.y,
          v.z * s + 2.0F * uv * q.z + 2.0F * q.w * cross.z};
}

// Hamilton product: rotating by a·b applies b first, then a, so multiply(copy rotation, own
// rotation) turns an object by its own rotation and then by the copy's.
Quat multiply(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

InstanceSpec InstanceSpec::make(std::string arena, std::uint32_t index, vexa_core::world::Transform placement) {
  // Arena "pit" at index 2 gives the prefix "pit#2/"; the braces follow InstanceSpec's member
  // order.
  std::string prefix = arena + "#" + std::to_string(index) + "/";
  return InstanceSpec{std::move(arena), std::move(prefix), placement, index};
}

Vec3 InstanceSpec::place(Vec3 point) const {
  // Rotation happens about the arena origin before the translation, so the arena origin lands
  // exactly on the copy's translation.
  const Vec3 turned = rotate(placement.rotation, point);
  const Vec3 t = placement.translation;
  return {turned.x + t.x, turned.y + t.y, turned.z + t.z};
}

Vec3 InstanceSpec::turn(Vec3 direction) const { return rotate(placement.rotation, direction); }

// Copy n adds copy_id_stride·n + copy_id_base, so the copies of one arena differ by whole strides.
NetId InstanceSpec::place_id(NetId id) const {
  // Unsigned arithmetic wraps, as the id space does.
  return NetId{id.value + copy_id_stride * index + copy_id_base};
}

landscape::LandscapeObject InstanceSpec::place_scenery(const landscape::LandscapeObject& object) const {
  // Every other field is kept as it is; only id, position and rotation follow the copy.
  landscape::LandscapeObject placed_object = object;
  placed_object.id = place_id(object.id);
  placed_object.position = place(object.position);
  placed_object.rotation = multiply(placement.rotation, object.rotation);
  return placed_object;
}

Spawn place_spawn(const Spawn& spawn, const InstanceSpec& copy) {
  const Vec3 low = spawn.area[0];
  const Vec3 high = spawn.area[1];
  // Only these four corners are placed, and the result is the smallest axis-aligned box around
  // them, which keeps area[0] lower on every axis.
  const Vec3 corners[] = {copy.place({low.x, low.y, low.z}), copy.place({high.x, low.y, low.z}),
                          copy.place({low.x, low.y, high.z}), copy.place({high.x, high.y, high.z})};
  Spawn placed_spawn = spawn;
  Vec3& min = placed_spawn.area[0];
  Vec3& max = placed_spawn.area[1];
  min = max = corners[0];
  for (const Vec3& corner : corners) {
    min = {std::min(min.x, corner.x), std::min(min.y, corner.y), std::min(min.z, corner.z)};
    max = {std::max(max.x, corner.x), std::max(max.y, corner.y), std::max(max.z, corner.z)};
  }
  return placed_spawn;
}

Bounds place_bounds(const Bounds& bounds, const InstanceSpec& copy) {
  Bounds placed_bounds = bounds;
  for (Vec3& corner : placed_bounds.corners) corner = copy.place(corner);
  // The corners are fully placed, but the base only shifts by the copy's height.
  placed_bounds.base = bounds.base + copy.placement.translation.y;
  return placed_bounds;
}

ObjectSpec ObjectSpec::placed(const InstanceSpec& copy) const {
  ObjectSpec spec = *this;
  spec.placement.rotation = multiply(copy.placement.rotation, placement.rotation);
  spec.placement.translation = copy.place(placement.translation);
  spec.id = copy.place_id(id);
  // Unnamed objects stay unnamed; a named one gets the copy's prefix, so names stay distinct
  // across the copies of one arena.
  if (!name.empty()) spec.name = copy.prefix + name;
  // The path of a platform and the opening of a door are written in the arena's
  // coordinates: they move and turn with the copy, or a platform in a copy away
  // from the origin would fly towards the lobby's origin.
  for (Behavior& behavior : spec.behaviors) {
    if (auto* platform = std::get_if<Behavior::MovingPlatform>(&behavior.value)) {
      platform->to = copy.place(platform->to);
    } else if (auto* door = std::get_if<Behavior::Door>(&behavior.value)) {
      // The offset is a direction: it turns with the copy but takes no translation.
      door->open_offset = copy.turn(door->open_offset);
    }
  }
  return spec;
}

vexa_core::world::Region ObjectSpec::region() const {
  // With corners the region is a prism through them, otherwise a plain box.
  if (corners) return vexa_core::world::Region::prism(*corners);
  return vexa_core::world::Region::box();
}

}  // namespace vexa_game::validate
