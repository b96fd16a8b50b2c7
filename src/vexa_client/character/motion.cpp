#include "vexa_client/character/motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa_core/math/vec_ops.hpp"

namespace vexa_client::character {
namespace {

constexpr float two_pi = 2.0F * std::numbers::pi_v<float>;

// Metres of travel per full stride cycle (pi per metre) and per wheel turn (4 rad per metre).
constexpr float stride_length = 2.0F;
constexpr float wheel_turn_length = two_pi / 4.0F;

// Far above anything that moves: a faster step (a teleport, or a server
// placing a body near the edge of the float range) animates at this speed,
// so that the speed and the rotor phase stay finite.
constexpr float fastest_counted_speed = 1.0e6F;

// The share of the way to a target that exponential smoothing at `rate` covers in dt.
float smoothing(float rate, float dt) { return 1.0F - std::exp(-rate * dt); }

}  // namespace

float wrap_angle(float angle) {
  float wrapped = std::fmod(angle, two_pi);
  if (wrapped > std::numbers::pi_v<float>) wrapped -= two_pi;
  if (wrapped < -std::numbers::pi_v<float>) wrapped += two_pi;
  return wrapped;
}

void Motion::advance(vexa_core::Vec3 position, float dt, float heading, bool face_heading, bool charging,
                     bool pose_present) {
  dt = std::clamp(dt, 0.0F, 0.1F);
  if (!(dt == dt)) dt = 0.0F;
  // A heading that is no number keeps the last one; a huge one is taken
  // within one turn, so the body's facing can always turn back.
  if (std::isfinite(heading)) {
    heading = wrap_angle(heading);
  } else {
    heading = has_previous_heading ? previous_heading : 0.0F;
  }
  charge_time = charging ? std::min(charge_time + dt, 1.0F) : 0.0F;
  pose_weight += ((pose_present ? 1.0F : 0.0F) - pose_weight) * smoothing(14.0F, dt);
  time += dt;
  spin_phase = std::fmod(spin_phase + (2.0F * speed + 12.0F) * dt, two_pi);

  if (dt > 0.0F && initialised) {
    vexa_core::Vec3 step = position - previous_position;
    // A step from or to a position off the float range (or no number) is no step.
    if (!std::isfinite(std::hypot(step.x, step.z)) || !std::isfinite(step.y)) step = {};
    const float distance = std::hypot(step.x, step.z);
    const float velocity = std::min(distance / dt, fastest_counted_speed);
    speed += (velocity - speed) * smoothing(20.0F, dt);
    const float lean_share = smoothing(6.0F, dt);
    const float climb_target = std::clamp(std::atan2(step.y / dt, std::max(velocity, 1.0F)), -0.6F, 0.6F);
    climb_lean += (climb_target - climb_lean) * lean_share;
    const float turn_rate = has_previous_heading ? wrap_angle(heading - previous_heading) / dt * 0.5F : 0.0F;
    turn_lean += (std::clamp(turn_rate, -0.7F, 0.7F) - turn_lean) * lean_share;
    // Whole cycles are dropped before scaling: a long step keeps the phases finite.
    walk_phase = std::fmod(walk_phase + std::numbers::pi_v<float> * std::fmod(distance, stride_length), two_pi);
    roll_phase = std::fmod(roll_phase + 4.0F * std::fmod(distance, wheel_turn_length), two_pi);
    // Slow drift (standing, pushed about) keeps the body's facing.
    if (face_heading || velocity > 0.5F) {
      const float target = face_heading ? heading : std::atan2(step.x, step.z);
      body_yaw += wrap_angle(target - body_yaw) * smoothing(12.0F, dt);
    }
  } else if (!initialised) {
    body_yaw = heading;
  }
  initialised = true;
  previous_position = position;
  previous_heading = heading;
  has_previous_heading = true;
}

}  // namespace vexa_client::character
