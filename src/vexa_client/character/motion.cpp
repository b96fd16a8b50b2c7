#include "vexa_client/character/motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexa_client::character {
namespace {

constexpr float two_pi = 2.0F * std::numbers::pi_v<float>;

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
  charge_time = charging ? std::min(charge_time + dt, 1.0F) : 0.0F;
  pose_weight += ((pose_present ? 1.0F : 0.0F) - pose_weight) * smoothing(14.0F, dt);
  time += dt;
  spin_phase = std::fmod(spin_phase + (2.0F * speed + 12.0F) * dt, two_pi);

  if (dt > 0.0F && initialised) {
    const float dx = position.x - previous_position.x;
    const float dy = position.y - previous_position.y;
    const float dz = position.z - previous_position.z;
    const float distance = std::hypot(dx, dz);
    const float velocity = distance / dt;
    speed += (velocity - speed) * smoothing(20.0F, dt);
    const float lean_share = smoothing(6.0F, dt);
    const float climb_target = std::clamp(std::atan2(dy / dt, std::max(velocity, 1.0F)), -0.6F, 0.6F);
    climb_lean += (climb_target - climb_lean) * lean_share;
    const float turn_rate = has_previous_heading ? wrap_angle(heading - previous_heading) / dt * 0.5F : 0.0F;
    turn_lean += (std::clamp(turn_rate, -0.7F, 0.7F) - turn_lean) * lean_share;
    walk_phase = std::fmod(walk_phase + std::numbers::pi_v<float> * distance, two_pi);
    roll_phase = std::fmod(roll_phase + 4.0F * distance, two_pi);
    // Slow drift (standing, pushed about) keeps the body's facing.
    if (face_heading || velocity > 0.5F) {
      const float target = face_heading ? heading : std::atan2(dx, dz);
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
