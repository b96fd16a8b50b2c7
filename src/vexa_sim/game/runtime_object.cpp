/*
 * Implements RuntimeObject's motion, geometry and vehicle queries. mover_offset gives the object's
 * displacement at a tick from a scripted move, a moving platform or a door. position_at adds that
 * displacement to the placement, and to_local maps world points into the moved, unrotated box
 * frame where the containment, distance and ray tests work. The static helpers take an explicit
 * transform, such as the pose that vehicle_pose builds. new_object builds the record from an
 * ObjectSpec and adds launcher or vehicle state when the spec has those behaviours.
 */
#include "vexa_sim/game/runtime_object.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"

namespace vexa_sim::game {
namespace {

using vexa_core::Vec3;

Vec3 rotate(vexa_core::Quat q, Vec3 v) { return vexa_core::from_glm(vexa_core::to_glm(q) * vexa_core::to_glm(v)); }
Vec3 unrotate(vexa_core::Quat q, Vec3 v) {
  // The conjugate of a unit quaternion is its inverse, so this undoes rotate.
  return vexa_core::from_glm(glm::conjugate(vexa_core::to_glm(q)) * vexa_core::to_glm(v));
}

// The character-margin box test in a transform's local frame.
bool within_box(Vec3 local, Vec3 half, Vec3 margin) {
  return std::abs(local.x) <= half.x + margin.x && std::abs(local.y) <= half.y + margin.y &&
         std::abs(local.z) <= half.z + margin.z;
}

// Grows the box by the capsule's reach: its radius across x and z and its half height along y.
constexpr Vec3 character_margin{character_radius, character_half_height, character_radius};

}  // namespace

float DoorMotion::fraction(std::uint64_t tick, std::uint32_t duration) const {
  const float low = std::min(from, to);
  const float high = std::max(from, to);
  // Before start, elapsed is 0, so the door stays at `from`. A duration of 0 is treated as 1.
  const float elapsed = tick < start ? 0.0F : static_cast<float>(tick - start);
  const float direction = to - from < 0.0F ? -1.0F : 1.0F;
  const float value = from + direction * elapsed / static_cast<float>(std::max<std::uint32_t>(duration, 1));
  // The clamp keeps the fraction between from and to. Example: from 1 to 0 with duration 10, four
  // ticks after start gives 0.6, and it stays at 0 from tick start + 10 on.
  return std::clamp(value, low, high);
}

float yaw_of(vexa_core::Quat q) {
  // The yaw term of a quaternion under Y-X-Z Euler angles, recovered with atan2.
  return std::atan2(2.0F * (q.x * q.z + q.w * q.y), 1.0F - 2.0F * (q.x * q.x + q.y * q.y));
}

std::optional<Vec3> RuntimeObject::mover_offset(std::uint64_t tick) const {
  const Vec3 placed = placement.translation;
  if (motion) {
    Vec3 position = motion->from;
    // The move holds `to` from end_tick on and `from` up to start_tick.
    if (tick >= motion->end_tick) {
      position = motion->to;
    } else if (tick > motion->start_tick) {
      const float g = static_cast<float>(tick - motion->start_tick) /
                      static_cast<float>(motion->end_tick - motion->start_tick);
      // Smoothstep easing, which eases in and out at both ends. g = 0.5 gives s = 0.5, and g =
      // 0.25 gives s = 0.15625.
      const float s = g * g * (3.0F - 2.0F * g);
      position = motion->from * (1.0F - s) + motion->to * s;
    }
    // The offset is relative to the placement, so position_at can add it back.
    return position - placed;
  }
  // Only the first platform or door behaviour counts, and only when no scripted move is set.
  for (const Behavior& behavior : behaviors) {
    if (const auto* platform = std::get_if<Behavior::MovingPlatform>(&behavior.value)) {
      const std::uint32_t period = std::max<std::uint32_t>(platform->period, 1);
      // A period of 0 is treated as 1, which keeps the phase at 0 and the offset at 0.
      const float phase = static_cast<float>(tick % period) / static_cast<float>(period);
      // A cosine ease that goes out and back each period. Example: period 100 at tick 125 gives
      // phase 0.25 and g = 0.5, halfway to `to`.
      const float g = 0.5F - 0.5F * std::cos(2.0F * std::numbers::pi_v<float> * phase);
      return (platform->to - placed) * g;
    }
    if (const auto* door_behavior = std::get_if<Behavior::Door>(&behavior.value)) {
      return door_behavior->open_offset * door.fraction(tick, door_behavior->duration);
    }
  }
  return std::nullopt;
}

Vec3 RuntimeObject::position_at(std::uint64_t tick) const {
  const auto offset = mover_offset(tick);
  return offset ? placement.translation + *offset : placement.translation;
}

Vec3 RuntimeObject::to_local(Vec3 point, std::uint64_t tick) const {
  return unrotate(placement.rotation, point - position_at(tick));
}

// Scale is the full box size, so halving it gives the half extents.
Vec3 RuntimeObject::half_extents() const { return placement.scale * 0.5F; }

bool RuntimeObject::contains_point(Vec3 point, std::uint64_t tick) const {
  return region.contains_local(to_local(point, tick), half_extents(), Vec3{});
}

bool RuntimeObject::contains(Vec3 centre, std::uint64_t tick) const {
  // Unlike contains_point, this test widens the region by the character margin.
  return region.contains_local(to_local(centre, tick), half_extents(), character_margin);
}

float RuntimeObject::distance(Vec3 point, std::uint64_t tick) const {
  return region.distance_local(to_local(point, tick), half_extents());
}

std::pair<bool, float> RuntimeObject::ray_hit(Vec3 origin, Vec3 direction, std::uint64_t tick) const {
  const Vec3 o = to_local(origin, tick);
  const Vec3 d = unrotate(placement.rotation, direction);
  const Vec3 h = half_extents();
  // t_min starts at 0, so hits behind the origin are excluded, and an origin inside the box
  // reports distance 0. Direction is not normalized, so t is measured in multiples of it.
  float t_min = 0.0F;
  float t_max = std::numeric_limits<float>::infinity();
  const float os[3]{o.x, o.y, o.z};
  const float ds[3]{d.x, d.y, d.z};
  const float hs[3]{h.x, h.y, h.z};
  for (int axis = 0; axis < 3; ++axis) {
    // An axis nearly parallel to the slabs cannot cross them, so the origin must already lie
    // between them or the ray misses.
    if (std::abs(ds[axis]) < 0.000001F) {
      if (std::abs(os[axis]) > hs[axis]) return {false, 0.0F};
      continue;
    }
    const float t1 = (-hs[axis] - os[axis]) / ds[axis];
    const float t2 = (hs[axis] - os[axis]) / ds[axis];
    t_min = std::max(t_min, std::min(t1, t2));
    t_max = std::min(t_max, std::max(t1, t2));
    if (t_min > t_max) return {false, 0.0F};
  }
  return {true, t_min};
}

bool RuntimeObject::box_touches_character(const vexa_core::world::Transform& transform, Vec3 centre) {
  const Vec3 local = unrotate(transform.rotation, centre - transform.translation);
  return within_box(local, transform.scale * 0.5F, character_margin);
}

Vec3 RuntimeObject::push_out(const vexa_core::world::Transform& pose, Vec3 point, Vec3 velocity) {
  Vec3 local = unrotate(pose.rotation, point - pose.translation);
  const Vec3 push = unrotate(pose.rotation, velocity);
  // 0.4 for the character's radius and 0.15 to spare.
  const float room_x = pose.scale.x * 0.5F + 0.55F;
  const float room_z = pose.scale.z * 0.5F + 0.55F;
  const bool along_x = room_z - std::abs(local.z) >= room_x - std::abs(local.x);
  const float position = along_x ? local.x : local.z;
  const float pushed = along_x ? push.x : push.z;
  float side = 1.0F;
  // Within 0.05 of the centre line, the sign of the push velocity decides the side; when that is
  // also near zero, the side stays +1.
  if (std::abs(position) > 0.05F) {
    side = position < 0.0F ? -1.0F : 1.0F;
  } else if (std::abs(pushed) > 0.05F) {
    side = pushed < 0.0F ? -1.0F : 1.0F;
  }
  if (along_x) {
    local.x = side * room_x;
  } else {
    local.z = side * room_z;
  }
  return pose.translation + rotate(pose.rotation, local);
}

vexa_core::world::HoldStyle RuntimeObject::hold() const {
  if (const auto* item_behavior = item()) return item_behavior->hold;
  return vexa_core::world::HoldStyle::OneHand;
}

std::optional<std::uint32_t> RuntimeObject::door_duration() const {
  if (const auto* door_behavior = first_behavior<Behavior::Door>(behaviors)) return door_behavior->duration;
  return std::nullopt;
}

std::optional<vexa_core::world::PlayerId> RuntimeObject::driver() const {
  const auto* spec = vehicle_spec();
  if (spec == nullptr || !vehicle) return std::nullopt;
  // Taking the minimum keeps the loop in range if the seat list and occupant list ever differ in
  // length.
  const std::size_t count = std::min(spec->seats.size(), vehicle->occupants.size());
  for (std::size_t seat = 0; seat < count; ++seat) {
    if (spec->seats[seat].driver && vehicle->occupants[seat]) return vehicle->occupants[seat];
  }
  return std::nullopt;
}

std::optional<std::size_t> RuntimeObject::free_seat() const {
  const auto* spec = vehicle_spec();
  if (spec == nullptr || !vehicle) return std::nullopt;
  const std::size_t count = std::min(spec->seats.size(), vehicle->occupants.size());
  // Driver seats are offered before passenger seats, each pass taking the lowest free index.
  for (bool driver_seat : {true, false}) {
    for (std::size_t seat = 0; seat < count; ++seat) {
      if (spec->seats[seat].driver == driver_seat && !vehicle->occupants[seat]) return seat;
    }
  }
  return std::nullopt;
}

std::optional<vexa_core::world::Transform> RuntimeObject::vehicle_pose() const {
  if (!vehicle) return std::nullopt;
  // Position and heading come from the vehicle's own state, and scale from the placement.
  return vexa_core::world::Transform{vehicle->state.position, yaw_rotation(vehicle->state.heading), placement.scale};
}

RuntimeObject new_object(vexa_core::ecs::Entity entity, vexa_core::world::NetId id,
                         const vexa_game::validate::ObjectSpec& spec, std::optional<vexa_physics::Body> body,
                         bool from_file, vexa_core::world::Scope scope) {
  RuntimeObject object;
  object.script = spec.script;
  object.name = spec.name;
  object.behaviors = spec.behaviors;
  object.tags = spec.tags;
  object.rig = spec.rig;
  if (spec.liquid) object.liquid = spec.liquid->second;
  object.region = spec.region();
  object.placement = spec.placement;
  object.base_color = spec.primitive.color;
  object.visible = spec.visible;
  object.body_def = spec.body;
  object.from_file = from_file;
  object.net_id = id;
  object.entity = entity;
  object.scope = scope;
  object.body = body;
  // Launcher and vehicle state exist only for objects with those behaviours; later code checks
  // these optionals.
  if (first_behavior<Behavior::Launcher>(object.behaviors) != nullptr) object.launch = LaunchState{};
  if (const auto* vehicle_behavior = first_behavior<Behavior::Vehicle>(object.behaviors)) {
    VehicleState vehicle;
    // Every seat starts empty, and the vehicle starts at its placement, facing the placement's
    // yaw.
    vehicle.occupants.resize(vehicle_behavior->seats.size());
    vehicle.state.position = spec.placement.translation;
    vehicle.state.heading = yaw_of(spec.placement.rotation);
    object.vehicle = std::move(vehicle);
  }
  return object;
}

}  // namespace vexa_sim::game
