// The car mover: engine and brakes on the ground, coasting friction, steering
// that follows the speed, gravity in the air and in liquids, and a bump that
// keeps a fifth of the speed when it runs into something.

#include <algorithm>

#include "vexa_physics/movers/vehicle_motion.hpp"
#include "vexa_physics/movers/vehicles.hpp"

namespace vexa_physics {
namespace movers {

std::optional<Body> drive_car(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context,
                              float steer, float throttle) {
  const Medium& medium = context.medium;
  const float top = top_speed(context);
  float forward = forward_speed(state);
  state.swimming = false;

  // In the air neither the engine nor the steering acts.
  if (state.grounded) {
    forward = medium.fraction < engine_drowns ? ground_engine(forward, throttle, context.params.accel) : roll(forward);
    forward = std::clamp(forward, -0.4F * top, top);
    state.heading = steered_yaw(state.heading, steer, context.params.turn, steering_factor(forward, top, -1.0F));
  }
  forward = liquid_drag(forward, medium);

  float vy = state.vertical_speed;
  if (state.grounded && vy <= 0.0F) {
    vy = 0.0F;
  } else if (medium.in_liquid() && medium.fraction > 0.0F) {
    const auto& liquid = medium.liquid->params;
    vy = liquid_gravity(vy, liquid.buoyancy, liquid.drag, medium.fraction);
  } else {
    vy -= gravity_per_tick;
  }

  const vexa_core::Vec3 wanted = vehicle_move(forward, vy, state.heading);
  const Movement movement = world.sweep(drive_controller, context.body, context.shape,
                                        Pose{state.position, yaw_rotation(state.heading)}, wanted);
  if (bumped(wanted, movement.translation)) forward *= bump_kept_speed;

  state.grounded = movement.grounded;
  if (state.grounded && vy < 0.0F) vy = 0.0F;
  state.vertical_speed = vy;
  add_translation(state, movement.translation);
  const std::optional<Body> ground = snap_when_standing(world, state, context);
  finish_vehicle(world, state, context, forward);
  return ground;
}

}  // namespace movers

namespace bodies::car {

std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context) {
  return movers::drive_car(world, state, context, context.input.stick.x, context.input.stick.y);
}

}  // namespace bodies::car
}  // namespace vexa_physics
