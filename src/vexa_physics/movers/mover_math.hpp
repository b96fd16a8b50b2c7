#pragma once
// Small arithmetic shared by the walker and vehicle movers: angle reduction,
// stepping a value towards a goal, coasting friction, the liquid's pull on
// vertical speed and the body's rotation. Everything is per tick of 1/60 s.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/math/yaw.hpp"
#include "vexa_core/time/fixed_step.hpp"

namespace vexa_physics::movers {

inline constexpr float tick_seconds = vexa_core::time::tick_seconds;
// Movers keep their own gravity of 20 m/s², 1/3 m/s per tick; the engine's
// gravity does not act on kinematic bodies.
inline constexpr float gravity_per_tick = 20.0F * tick_seconds;

// Reduces an angle difference into [-π, π] so that turning takes the short way.
inline float reduce_angle(float angle) {
  constexpr float two_pi = 2.0F * std::numbers::pi_v<float>;
  float reduced = std::fmod(angle, two_pi);
  if (reduced > std::numbers::pi_v<float>) reduced -= two_pi;
  if (reduced < -std::numbers::pi_v<float>) reduced += two_pi;
  return reduced;
}

// value moved towards goal by at most max_change (max_change >= 0).
inline float move_toward(float value, float goal, float max_change) {
  return value + std::clamp(goal - value, -max_change, max_change);
}

// Friction that takes `loss` off the speed's magnitude without reversing it.
inline float coast(float speed, float loss) {
  if (std::fabs(speed) <= loss) return 0.0F;
  return speed > 0.0F ? speed - loss : speed + loss;
}

// Gravity in a liquid: buoyancy offsets part of the pull and drag damps the
// speed, the damping capped so that one tick never stops a body outright.
inline float liquid_gravity(float vertical_speed, float buoyancy, float drag, float fraction) {
  const float pulled = vertical_speed - gravity_per_tick * (1.0F - 0.8F * buoyancy * fraction);
  return pulled * (1.0F - std::min(0.9F, fraction * drag * tick_seconds));
}

using vexa_core::yaw_rotation;

// The full height of a body at a scale: the collider's vertical extent. The
// scale is step_body's clamped one, never the raw trait.
inline float full_height(const vexa_core::body::BodyParams& params, float scale) {
  assert(std::isfinite(scale) && scale > 0.0F);
  return scale * 2.0F * params.collider.vertical_half_extent();
}

}  // namespace vexa_physics::movers
