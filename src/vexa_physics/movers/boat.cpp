// The boat mover: in a liquid it floats at a fixed height above the surface
// and steers like a car; on land it is a car without controls that only
// coasts and falls.

#include <algorithm>

#include "vexa_physics/movers/vehicle_motion.hpp"
#include "vexa_physics/movers/vehicles.hpp"

namespace vexa_physics::bodies::boat {
namespace {

using namespace vexa_physics::movers;

constexpr float float_share = 0.15F;  // of the scaled body height, centre above the surface
constexpr float float_gain = 6.0F;    // vertical speed per metre off the floating level
constexpr float float_fastest = 3.0F;
constexpr float float_smoothing = 0.1F;
constexpr float coast_decay = 1.2F;  // share of the speed lost per second without throttle

}  // namespace

std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context) {
  const Medium& medium = context.medium;
  if (!medium.in_liquid()) return drive_car(world, state, context, 0.0F, 0.0F);
  state.swimming = true;

  const float steer = context.input.stick.x;
  const float throttle = context.input.stick.y;
  const float top = top_speed(context);
  float forward = forward_speed(state);
  if (throttle != 0.0F) {
    forward += throttle * context.params.accel * tick_seconds;
  } else {
    forward = coast(forward, coast_decay * std::fabs(forward) * tick_seconds);
  }
  forward = std::clamp(forward, -0.4F * top, top);
  state.heading = steered_yaw(state.heading, steer, context.params.turn, steering_factor(forward, top, -1.0F));

  const float level = medium.surface + float_share * full_height(context.params, context.scale);
  const float float_speed = std::clamp(float_gain * (level - state.position.y), -float_fastest, float_fastest);
  float vy = state.vertical_speed;
  vy += (float_speed - vy) * float_smoothing;

  const vexa_core::Vec3 wanted = vehicle_move(forward, vy, state.heading);
  const Movement movement = world.sweep(free_controller, context.body, context.shape,
                                        Pose{state.position, yaw_rotation(state.heading)}, wanted);
  if (bumped(wanted, movement.translation)) forward *= bump_kept_speed;

  state.vertical_speed = vy;
  state.grounded = true;
  state.platform.reset();
  add_translation(state, movement.translation);
  finish_vehicle(world, state, context, forward);
  return std::nullopt;
}

}  // namespace vexa_physics::bodies::boat
