#pragma once
// What the vehicle movers share: top speed, forward speed along the heading,
// steering, the engine on the ground, liquid drag, the bump against obstacles
// and handing the result to the world.

#include <algorithm>
#include <cmath>
#include <optional>

#include "vexa_core/world/character_state.hpp"
#include "vexa_physics/mover_context.hpp"
#include "vexa_physics/movers/mover_math.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics::movers {

// The submerged fraction at which car and plane engines drown.
inline constexpr float engine_drowns = 0.5F;
// Shortest wanted horizontal move that can count as bumping into something.
inline constexpr float bump_minimum_move = 0.0001F;
inline constexpr float bump_kept_speed = 0.2F;

inline float top_speed(const MoverContext& context) {
  return trait_multiplier(context.traits.speed) * context.params.speed;
}

// The state's horizontal velocity along the heading (sin yaw, cos yaw).
inline float forward_speed(const vexa_core::world::CharacterState& state) {
  return state.velocity.x * std::sin(state.heading) + state.velocity.y * std::cos(state.heading);
}

// How hard steering turns at forward speed v: full at top speed, reversed when reversing.
inline float steering_factor(float forward, float top, float lowest) {
  return std::clamp(forward / std::max(top, 0.1F), lowest, 1.0F);
}

// Positive steering turns to the right, that is towards lower yaw.
inline float steered_yaw(float yaw, float steer, float turn_rate, float factor) {
  return yaw - steer * turn_rate * factor * tick_seconds;
}

// Rolling friction of a car or plane on the ground without throttle.
inline float roll(float forward) { return coast(forward, (0.8F * std::fabs(forward) + 1.5F) * tick_seconds); }

// Throttle on the ground, with a working engine: reverse throttle while rolling
// forward brakes twice as hard as it reverses from rest; no throttle coasts.
inline float ground_engine(float forward, float throttle, float accel) {
  if (throttle > 0.0F) return forward + throttle * accel * tick_seconds;
  if (throttle < 0.0F) return forward + throttle * accel * (forward > 0.0F ? 2.0F : 1.0F) * tick_seconds;
  return roll(forward);
}

// Drag of the liquid around the vehicle on its forward speed.
inline float liquid_drag(float forward, const Medium& medium) {
  if (!medium.in_liquid()) return forward;
  return forward * (1.0F - std::min(0.9F, medium.liquid->params.drag * medium.fraction * tick_seconds));
}

// The wanted move of a vehicle at forward speed v and vertical speed vy.
inline vexa_core::Vec3 vehicle_move(float forward, float vertical_speed, float yaw) {
  return {forward * std::sin(yaw) * tick_seconds, vertical_speed * tick_seconds,
          forward * std::cos(yaw) * tick_seconds};
}

// The vehicle ran into something: it got less than half of its horizontal move.
inline bool bumped(vexa_core::Vec3 wanted, vexa_core::Vec3 achieved) {
  const float wanted_length = std::hypot(wanted.x, wanted.z);
  return wanted_length > bump_minimum_move && std::hypot(achieved.x, achieved.z) < 0.5F * wanted_length;
}

inline void add_translation(vexa_core::world::CharacterState& state, vexa_core::Vec3 translation) {
  state.position.x += translation.x;
  state.position.y += translation.y;
  state.position.z += translation.z;
}

// Keeps the momentum along the (new) heading and hands the pose to the world.
inline void finish_vehicle(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context,
                           float forward) {
  state.velocity = {forward * std::sin(state.heading), forward * std::cos(state.heading)};
  world.commit(context.body, state.position, state.heading);
}

// Drops a standing vehicle onto the ground below it; returns the body stood on.
inline std::optional<Body> snap_when_standing(PhysicsWorld& world, vexa_core::world::CharacterState& state,
                                              const MoverContext& context) {
  if (!state.grounded || state.vertical_speed > 0.0F) return std::nullopt;
  const GroundSnap snap = world.ground_snap(context.body, context.shape, state.position);
  state.position.y += snap.correction;
  return snap.ground;
}

// The car mover with explicit controls: a boat on land runs it without any.
std::optional<Body> drive_car(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context,
                              float steer, float throttle);

}  // namespace vexa_physics::movers
