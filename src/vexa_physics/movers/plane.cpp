// The plane mover: a car on the ground that lifts off above 45 % of its top
// speed; in the air it holds its speed with throttle, decays slowly without,
// climbs and descends on the buttons and sinks when it stalls.

#include <algorithm>

#include "vexa_physics/movers/vehicle_motion.hpp"
#include "vexa_physics/movers/vehicles.hpp"

namespace vexa_physics::bodies::plane {
namespace {

using namespace vexa_physics::movers;

constexpr float lift_share = 0.45F;             // of the top speed
constexpr float fastest_ground_reverse = 0.2F;  // of the top speed
constexpr float air_decay = 0.9975F;            // per tick without throttle
constexpr float least_air_steering = 0.3F;
constexpr float least_stall_gravity = 0.2F;

}  // namespace

std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context) {
  const auto& input = context.input;
  const auto& params = context.params;
  const Medium& medium = context.medium;
  const float throttle = input.stick.y;
  const bool engine_works = medium.fraction < engine_drowns;
  const bool on_ground = state.grounded;
  const float top = top_speed(context);
  float forward = forward_speed(state);
  state.swimming = false;

  if (on_ground) {
    forward = engine_works ? ground_engine(forward, throttle, params.accel) : roll(forward);
    forward = std::clamp(forward, -fastest_ground_reverse * top, top);
  } else {
    forward = engine_works && throttle > 0.0F ? forward + throttle * params.accel * tick_seconds : forward * air_decay;
    forward = std::clamp(forward, 0.0F, top);
  }
  const float factor = steering_factor(forward, top, on_ground ? -1.0F : least_air_steering);
  state.heading = steered_yaw(state.heading, input.stick.x, params.turn, factor);
  forward = liquid_drag(forward, medium);

  const float lift_speed = lift_share * top;
  float vy = state.vertical_speed;
  if (forward >= lift_speed && on_ground) {
    vy = engine_works && input.jump ? params.climb : 0.0F;  // take-off
  } else if (forward >= lift_speed && engine_works) {
    const float climb_goal = params.climb * (static_cast<float>(input.jump) - static_cast<float>(input.descend));
    vy = move_toward(vy, climb_goal, 2.0F * params.climb * tick_seconds);
  } else if (on_ground) {
    vy = 0.0F;
  } else if (medium.in_liquid() && medium.fraction > 0.0F) {
    const auto& liquid = medium.liquid->params;
    vy = liquid_gravity(vy, liquid.buoyancy, liquid.drag, medium.fraction);
  } else {
    // Stalling: the slower the plane, the more of gravity pulls it down.
    const float share = std::clamp(1.0F - forward / std::max(lift_speed, 0.1F), least_stall_gravity, 1.0F);
    vy -= gravity_per_tick * share;
  }

  const vexa_core::Vec3 wanted = vehicle_move(forward, vy, state.heading);
  const ControllerSettings& controller = vy > 0.0F ? free_controller : drive_controller;
  const Movement movement =
      world.sweep(controller, context.body, context.shape, Pose{state.position, yaw_rotation(state.heading)}, wanted);
  if (bumped(wanted, movement.translation)) forward *= bump_kept_speed;

  state.grounded = movement.grounded;
  if (state.grounded && vy < 0.0F) vy = 0.0F;
  state.vertical_speed = vy;
  add_translation(state, movement.translation);
  const std::optional<Body> ground = snap_when_standing(world, state, context);
  finish_vehicle(world, state, context, forward);
  return ground;
}

}  // namespace vexa_physics::bodies::plane
