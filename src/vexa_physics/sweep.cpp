// Our kinematic character controller: collide-and-slide with a skin, slope
// limits, automatic steps and snapping to the ground, over exact shape casts
// (geometry/shape_cast) of the bodies that Bullet's broad phase finds. Also the
// ground snap of the movers and the 70 kg push that moves dynamic boxes.

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "vexa_physics/world_impl.hpp"

namespace vexa_physics {
namespace {

// Slides per sweep: enough for a corner of two walls and a floor.
constexpr int max_slides = 8;
// How far below the skin the ground still counts as touched: as far as the
// ground snap reaches (0.07 m gap), so that a carried character lifted 0.01 m
// off its platform still stands on it.
constexpr double ground_probe = 0.05;
// Mass the character pushes dynamic boxes with.
constexpr double character_mass = 70.0;
// Ground snap of the movers: cast from 0.05 m above, at most 0.12 m, so that a
// hit at 0.07 m leaves the shape resting 0.02 m above the surface.
constexpr double snap_lift = 0.05;
constexpr double snap_reach = 0.12;
constexpr double snap_rest = 0.07;
constexpr double snap_limit = 0.05;
// Slope normals within this of the limit count as climbable (45° itself is).
constexpr double slope_tolerance = 1e-6;

glm::dvec3 to_d(vexa_core::Vec3 v) { return {v.x, v.y, v.z}; }
vexa_core::Vec3 to_f(glm::dvec3 v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

glm::dmat3 rotation_of(vexa_core::Quat q) {
  const double length = std::sqrt(double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z + double{q.w} * q.w);
  if (!(length > 1e-9)) return glm::dmat3{1.0};
  return glm::mat3_cast(glm::dquat(q.w / length, q.x / length, q.y / length, q.z / length));
}

// Half size of the shape's world box.
glm::dvec3 bounding_half(const geometry::PlacedShape& placed) {
  if (placed.shape.kind == ShapeKind::Capsule) {
    const glm::dvec3 axis = placed.rotation * glm::dvec3{0.0, double{placed.shape.half_height}, 0.0};
    return glm::abs(axis) + glm::dvec3{double{placed.shape.radius}};
  }
  const glm::dvec3 half{placed.shape.half_extents.x, placed.shape.half_extents.y, placed.shape.half_extents.z};
  glm::dvec3 result{0.0};
  for (int axis = 0; axis < 3; ++axis) result += glm::abs(placed.rotation[axis]) * half[axis];
  return result;
}

struct WorldHit {
  double fraction = 1.0;
  glm::dvec3 normal{0.0, 1.0, 0.0};
  std::uint32_t slot = 0;
};

// One shape's casts through the world with a fixed filter and skin.
struct Caster {
  WorldImpl& impl;
  Body body;
  geometry::PlacedShape mover;
  CollisionGroups groups;
  SweepFilter filter;
  double skin = 0.0;

  void gather_along(glm::dvec3 from, glm::dvec3 motion) {
    const glm::dvec3 half = bounding_half(mover) + glm::dvec3{skin + 0.01};
    const glm::dvec3 to = from + motion;
    const glm::dvec3 low = glm::min(from, to) - half;
    const glm::dvec3 high = glm::max(from, to) + half;
    impl.gather(btVector3(static_cast<float>(low.x), static_cast<float>(low.y), static_cast<float>(low.z)),
                btVector3(static_cast<float>(high.x), static_cast<float>(high.y), static_cast<float>(high.z)), body,
                filter, groups);
  }

  std::optional<WorldHit> cast(glm::dvec3 from, glm::dvec3 motion) {
    if (glm::dot(motion, motion) == 0.0) return std::nullopt;
    gather_along(from, motion);
    geometry::PlacedShape at = mover;
    at.centre = from;
    std::optional<WorldHit> nearest;
    for (const QueryCandidate& candidate : impl.candidates) {
      const auto hit = geometry::cast_shape(at, motion, candidate.placed, skin);
      if (hit && (!nearest || hit->fraction < nearest->fraction)) {
        nearest = WorldHit{hit->fraction, hit->normal, candidate.slot};
      }
    }
    return nearest;
  }
};

// The point where the hit shape touches the obstacle.
glm::dvec3 contact_point(const Caster& caster, glm::dvec3 mover_centre, glm::dvec3 normal) {
  geometry::PlacedShape at = caster.mover;
  at.centre = mover_centre;
  return geometry::support_point(at, -normal) - normal * caster.skin;
}

// The normal of the obstacle's face under a contact. A rounded shape resting
// on the edge of a ledge touches it with a tilted normal, yet it stands on the
// ledge's top face: ground is judged by the face, not by the edge.
glm::dvec3 surface_normal(const WorldImpl& impl, std::uint32_t slot, glm::dvec3 contact, glm::dvec3 contact_normal) {
  const geometry::PlacedShape obstacle = impl.placed(slot);
  if (obstacle.shape.kind != ShapeKind::Box) return contact_normal;
  // Within a centimetre of a face counts as on it: a shape pushed a little
  // into the skin still stands on the ledge it touches.
  constexpr double on_face = 0.01;
  const glm::dvec3 half{obstacle.shape.half_extents.x, obstacle.shape.half_extents.y, obstacle.shape.half_extents.z};
  const glm::dvec3 local = glm::clamp(glm::transpose(obstacle.rotation) * (contact - obstacle.centre), -half, half);
  glm::dvec3 best = contact_normal;
  bool found = false;
  for (int axis = 0; axis < 3; ++axis) {
    for (const double side : {-1.0, 1.0}) {
      if (std::abs(local[axis] - side * half[axis]) > on_face) continue;
      const glm::dvec3 face = obstacle.rotation[axis] * side;
      if (!found || face.y > best.y) best = face;
      found = true;
    }
  }
  return best;
}

struct GroundContact {
  bool walkable = false;  // touching ground no steeper than the climb limit
  bool steep = false;     // touching an upward face too steep to stand on
};

// Every surface under the shape within the probe, not only the nearest: a
// character in the crease of a floor and a steep slope stands on the floor.
GroundContact probe_ground(Caster& caster, glm::dvec3 centre, double cos_climb) {
  const glm::dvec3 motion{0.0, -ground_probe, 0.0};
  caster.gather_along(centre, motion);
  geometry::PlacedShape at = caster.mover;
  at.centre = centre;
  GroundContact ground;
  for (const QueryCandidate& candidate : caster.impl.candidates) {
    const auto hit = geometry::cast_shape(at, motion, candidate.placed, caster.skin);
    if (!hit) continue;
    const glm::dvec3 touch = contact_point(caster, centre + motion * hit->fraction, hit->normal);
    const glm::dvec3 normal = surface_normal(caster.impl, candidate.slot, touch, hit->normal);
    if (normal.y >= cos_climb - slope_tolerance) {
      ground.walkable = true;
    } else if (normal.y > 1e-3) {
      ground.steep = true;
    }
  }
  return ground;
}

// The rest of a move after touching a surface with normal n.
glm::dvec3 slide_along(glm::dvec3 remaining, glm::dvec3 n, double cos_climb) {
  if (glm::dot(remaining, n) >= 0.0) return remaining;
  if (n.y >= cos_climb - slope_tolerance) {
    // Ground we may stand on: no sliding down it, and walking keeps its
    // horizontal course while following the surface up or down.
    const double rise = -(remaining.x * n.x + remaining.z * n.z) / n.y;
    return {remaining.x, std::max(remaining.y, rise), remaining.z};
  }
  const glm::dvec3 horizontal_normal{n.x, 0.0, n.z};
  const double horizontal_length = glm::length(horizontal_normal);
  if (n.y < 0.0 || horizontal_length < 1e-9) return remaining - n * glm::dot(remaining, n);
  // A wall or a slope too steep to climb: walking into it is stopped outright,
  // so that it cannot be climbed; falling onto it slides down along it.
  const glm::dvec3 wall = horizontal_normal / horizontal_length;
  glm::dvec3 horizontal{remaining.x, 0.0, remaining.z};
  const double into = glm::dot(horizontal, wall);
  if (into < 0.0) horizontal -= wall * into;
  glm::dvec3 vertical{0.0, remaining.y, 0.0};
  if (remaining.y < 0.0) vertical -= n * (remaining.y * n.y);
  glm::dvec3 result = horizontal + vertical;
  const double still_into = glm::dot(result, n);
  if (still_into < 0.0) result -= n * still_into;
  return result;
}

}  // namespace

Movement PhysicsWorld::sweep(const ControllerSettings& controller, Body body, const Shape& shape, const Pose& start,
                             vexa_core::Vec3 wanted) {
  impl_->collisions.clear();
  if (!is_finite(start.translation) || !is_finite(start.rotation) || !is_finite(wanted)) return Movement{};

  Caster caster{*impl_,
                body,
                geometry::PlacedShape{shape, to_d(start.translation), rotation_of(start.rotation)},
                impl_->mover_query_groups(),
                impl_->mover_filter(body),
                double{controller.offset}};
  const double cos_climb = std::cos(double{controller.max_slope_climb_angle});
  const glm::dvec3 origin = to_d(start.translation);
  const glm::dvec3 wanted_d = to_d(wanted);
  glm::dvec3 position = origin;
  glm::dvec3 remaining = wanted_d;

  const bool needs_start_ground = controller.autostep.has_value() || controller.snap_to_ground.has_value();
  const bool grounded_at_start = needs_start_ground && probe_ground(caster, position, cos_climb).walkable;

  const auto dynamic_slot = [&](std::uint32_t slot) { return impl_->slots[slot].type == BodyType::Dynamic; };

  // Lifts the shape onto a ledge ahead when the ledge is low and wide enough.
  const auto try_step = [&](std::uint32_t wall_slot) -> bool {
    if (!controller.autostep || !grounded_at_start) return false;
    if (!controller.step_onto_dynamic && dynamic_slot(wall_slot)) return false;
    const glm::dvec3 horizontal{remaining.x, 0.0, remaining.z};
    const double horizontal_length = glm::length(horizontal);
    if (horizontal_length < 1e-6) return false;
    const glm::dvec3 ahead = horizontal / horizontal_length;
    const double max_height = controller.autostep->max_height;
    const auto up = caster.cast(position, {0.0, max_height, 0.0});
    const double rise = max_height * (up ? up->fraction : 1.0);
    const glm::dvec3 raised = position + glm::dvec3{0.0, rise, 0.0};
    const glm::dvec3 probe = ahead * double{controller.autostep->min_width};
    if (caster.cast(raised, probe)) return false;  // no room on top of the ledge
    const auto down = caster.cast(raised + probe, {0.0, -rise, 0.0});
    if (!down) return false;
    const glm::dvec3 landing = raised + probe + glm::dvec3{0.0, -rise * down->fraction, 0.0};
    const glm::dvec3 touch = contact_point(caster, landing, down->normal);
    if (surface_normal(*impl_, down->slot, touch, down->normal).y < cos_climb - slope_tolerance) return false;
    if (!controller.step_onto_dynamic && dynamic_slot(down->slot)) return false;
    // The ledge's height above the ground the shape stands on, at the point it
    // lands on: a rounded bottom must not turn a tall ledge into a low one.
    const double feet = position.y - double{caster.mover.shape.vertical_half_extent()} - caster.skin;
    if (touch.y - feet > max_height + 1e-4) return false;
    const double height = rise * (1.0 - down->fraction);
    if (height < 1e-4) return false;
    position.y += height;
    return true;
  };

  std::array<glm::dvec3, max_slides> normals{};
  int normal_count = 0;
  for (int slide = 0; slide < max_slides; ++slide) {
    if (glm::dot(remaining, remaining) < 1e-18) break;
    const auto hit = caster.cast(position, remaining);
    if (!hit) {
      position += remaining;
      remaining = glm::dvec3{0.0};
      break;
    }
    const glm::dvec3 advance = remaining * hit->fraction;
    position += advance;
    remaining -= advance;
    impl_->collisions.push_back(
        SweepCollision{impl_->handle_of(hit->slot), to_f(hit->normal), to_f(position - origin), to_f(remaining)});
    const bool walkable = hit->normal.y >= cos_climb - slope_tolerance;
    if (!walkable && hit->normal.y > -1e-6 && try_step(hit->slot)) continue;
    glm::dvec3 next = slide_along(remaining, hit->normal, cos_climb);
    // In a crease of two surfaces, move along their common edge.
    for (int i = 0; i < normal_count; ++i) {
      if (glm::dot(next, normals[i]) >= -1e-12) continue;
      glm::dvec3 crease = glm::cross(hit->normal, normals[i]);
      const double crease_length = glm::length(crease);
      if (crease_length < 1e-9) {
        next = glm::dvec3{0.0};
        break;
      }
      crease /= crease_length;
      next = crease * glm::dot(next, crease);
    }
    normals[normal_count++] = hit->normal;
    remaining = next;
  }

  GroundContact contact = probe_ground(caster, position, cos_climb);
  if (controller.snap_to_ground && grounded_at_start && wanted_d.y <= 0.0 && !contact.walkable) {
    const double reach = *controller.snap_to_ground;
    const auto below = caster.cast(position, {0.0, -reach, 0.0});
    const auto walkable_below = [&] {
      const glm::dvec3 landing = position + glm::dvec3{0.0, -reach * below->fraction, 0.0};
      const glm::dvec3 touch = contact_point(caster, landing, below->normal);
      return surface_normal(*impl_, below->slot, touch, below->normal).y >= cos_climb - slope_tolerance;
    };
    if (below && walkable_below()) {
      position.y -= reach * below->fraction;
      contact = probe_ground(caster, position, cos_climb);
    }
  }

  // Push the dynamic boxes met, as a 70 kg body moving at the wanted velocity.
  const glm::dvec3 velocity = wanted_d / double{time_step};
  for (const SweepCollision& collision : impl_->collisions) {
    BodySlot* slot = impl_->find(collision.body);
    if (slot == nullptr || slot->type != BodyType::Dynamic) continue;
    btRigidBody& rigid = *slot->rigid;
    const glm::dvec3 into = -to_d(collision.normal);
    geometry::PlacedShape at = caster.mover;
    at.centre = origin + to_d(collision.translation_applied);
    const glm::dvec3 contact_point = geometry::support_point(at, into);
    const btVector3 com = rigid.getCenterOfMassPosition();
    const glm::dvec3 arm = contact_point - glm::dvec3{com.x(), com.y(), com.z()};
    const btVector3 arm_b(static_cast<float>(arm.x), static_cast<float>(arm.y), static_cast<float>(arm.z));
    const btVector3 body_velocity = rigid.getVelocityInLocalPoint(arm_b);
    const double approach =
        glm::dot(velocity - glm::dvec3{body_velocity.x(), body_velocity.y(), body_velocity.z()}, into);
    if (approach <= 0.0) continue;
    const btVector3 into_b(static_cast<float>(into.x), static_cast<float>(into.y), static_cast<float>(into.z));
    const btVector3 turning = rigid.getInvInertiaTensorWorld() * arm_b.cross(into_b);
    const double inverse_effective = 1.0 / character_mass + rigid.getInvMass() + turning.cross(arm_b).dot(into_b);
    if (!(inverse_effective > 0.0)) continue;
    const auto impulse = static_cast<float>(approach / inverse_effective);
    rigid.activate(true);
    rigid.applyImpulse(into_b * impulse, arm_b);
  }

  Movement movement;
  movement.translation = to_f(position - origin);
  movement.grounded = contact.walkable;
  movement.sliding = contact.steep && !contact.walkable;
  movement.collisions = impl_->collisions;
  return movement;
}

GroundSnap PhysicsWorld::ground_snap(Body body, const Shape& shape, vexa_core::Vec3 position) const {
  if (!is_finite(position)) return GroundSnap{};
  Caster caster{*impl_,
                body,
                geometry::PlacedShape{shape, to_d(position), glm::dmat3{1.0}},
                impl_->mover_query_groups(),
                impl_->mover_filter(body),
                0.0};
  const auto hit = caster.cast(to_d(position) + glm::dvec3{0.0, snap_lift, 0.0}, {0.0, -snap_reach, 0.0});
  if (!hit) return GroundSnap{};
  const double distance = hit->fraction * snap_reach;
  GroundSnap snap;
  snap.correction = static_cast<float>(std::clamp(snap_rest - distance, -snap_limit, snap_limit));
  snap.ground = impl_->handle_of(hit->slot);
  return snap;
}

}  // namespace vexa_physics
