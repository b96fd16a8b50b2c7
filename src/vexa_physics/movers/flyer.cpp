// The flyer mover: turns towards the view, accelerates towards the stick's
// direction and climbs or descends on the buttons, all limited by its
// acceleration; it floats on liquids instead of sinking into them.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa_physics/movers/vehicle_motion.hpp"
#include "vexa_physics/movers/vehicles.hpp"

namespace vexa_physics::bodies::flyer {
namespace {

using namespace vexa_physics::movers;

constexpr float blocked_tolerance = 0.0001F;

}  // namespace

std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context) {
  const auto& input = context.input;
  const auto& params = context.params;
  const Medium& medium = context.medium;
  state.swimming = false;

  const float most_turn = params.turn * tick_seconds;
  // Into (-π, π]: a view exactly behind turns the flyer left, never right.
  float turn = reduce_angle(input.yaw - state.heading);
  if (turn <= -std::numbers::pi_v<float>) turn += 2.0F * std::numbers::pi_v<float>;
  state.heading += std::clamp(turn, -most_turn, most_turn);

  // The stick in the flyer's frame: y forward along the heading, x to its right.
  const float sin_yaw = std::sin(state.heading);
  const float cos_yaw = std::cos(state.heading);
  float goal_x = sin_yaw * input.stick.y - cos_yaw * input.stick.x;
  float goal_z = cos_yaw * input.stick.y + sin_yaw * input.stick.x;
  const float goal_length = std::hypot(goal_x, goal_z);
  if (goal_length > 1.0F) {
    goal_x /= goal_length;
    goal_z /= goal_length;
  }
  const float top = top_speed(context);
  goal_x *= top;
  goal_z *= top;

  const float most_change = params.accel * tick_seconds;
  float change_x = goal_x - state.velocity.x;
  float change_z = goal_z - state.velocity.y;
  const float change_length = std::hypot(change_x, change_z);
  if (change_length > most_change) {
    change_x *= most_change / change_length;
    change_z *= most_change / change_length;
  }
  state.velocity.x += change_x;
  state.velocity.y += change_z;

  const float climb_goal = input.jump ? params.climb : input.descend ? -params.climb : 0.0F;
  float vy = move_toward(state.vertical_speed, climb_goal, most_change);

  const vexa_core::Vec3 wanted{state.velocity.x * tick_seconds, vy * tick_seconds, state.velocity.y * tick_seconds};
  const Movement movement = world.sweep(free_controller, context.body, context.shape,
                                        Pose{state.position, yaw_rotation(state.heading)}, wanted);
  const vexa_core::Vec3 achieved = movement.translation;
  const float miss = std::hypot(achieved.x - wanted.x, achieved.y - wanted.y, achieved.z - wanted.z);
  if (miss > blocked_tolerance) {
    // What stopped the flyer also takes its speed.
    vy = achieved.y / tick_seconds;
    state.velocity = {achieved.x / tick_seconds, achieved.z / tick_seconds};
  }
  state.grounded = movement.grounded;
  add_translation(state, achieved);

  if (medium.in_liquid()) {
    const float level = medium.surface + 0.5F * full_height(params, context.scale);
    if (level > state.position.y) {
      state.position.y = level;
      vy = std::max(vy, 0.0F);
      state.grounded = true;
    }
  }
  state.vertical_speed = vy;
  world.commit(context.body, state.position, state.heading);
  return std::nullopt;
}

}  // namespace vexa_physics::bodies::flyer
