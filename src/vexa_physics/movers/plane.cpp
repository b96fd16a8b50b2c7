// The plane mover: a car on the ground that lifts off above 45 % of its top
// speed; in the air it holds its speed with throttle, decays slowly without,
// climbs and descends on the buttons and sinks when it stalls.

#include <algorithm>

#include "vexa_physics/movers/vehicle_motion.hpp"
#include "vexa_physics/movers/vehicles.hpp"

namespace vexa_physics::bodies::plane {
namespace {

using namespace vexa_physics::movers;

constexpr float kLiftShare = 0.45F;            // of the top speed
constexpr float kFastestGroundReverse = 0.2F;  // of the top speed
constexpr float kAirDecay = 0.9975F;           // per tick without throttle
constexpr float kLeastAirSteering = 0.3F;
constexpr float kLeastStallGravity = 0.2F;

}  // namespace

std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context) {
  const auto& input = context.input;
  const auto& params = context.params;
  const Medium& medium = context.medium;
  const float throttle = input.stick.y;
  const bool engine_works = medium.fraction < kEngineDrowns;
  const bool on_ground = state.grounded;
  const float top = top_speed(context);
  float forward = forward_speed(state);
  state.swimming = false;

  if (on_ground) {
    forward = engine_works ? ground_engine(forward, throttle, params.accel) : roll(forward);
    forward = std::clamp(forward, -kFastestGroundReverse * top, top);
  } else {
    forward = engine_works && throttle > 0.0F ? forward + throttle * params.accel * kTickSeconds : forward * kAirDecay;
    forward = std::clamp(forward, 0.0F, top);
  }
  const float factor = steering_factor(forward, top, on_ground ? -1.0F : kLeastAirSteering);
  state.heading = steered_yaw(state.heading, input.stick.x, params.turn, factor);
  forward = liquid_drag(forward, medium);

  const float lift_speed = kLiftShare * top;
  float vy = state.vertical_speed;
  if (forward >= lift_speed && on_ground) {
    vy = engine_works && input.jump ? params.climb : 0.0F;  // take-off
  } else if (forward >= lift_speed && engine_works) {
    const float climb_goal = params.climb * (static_cast<float>(input.jump) - static_cast<float>(input.descend));
    vy = move_toward(vy, climb_goal, 2.0F * params.climb * kTickSeconds);
  } else if (on_ground) {
    vy = 0.0F;
  } else if (medium.in_liquid() && medium.fraction > 0.0F) {
    const auto& liquid = medium.liquid->params;
    vy = liquid_gravity(vy, liquid.buoyancy, liquid.drag, medium.fraction);
  } else {
    // Stalling: the slower the plane, the more of gravity pulls it down.
    const float share = std::clamp(1.0F - forward / std::max(lift_speed, 0.1F), kLeastStallGravity, 1.0F);
    vy -= kGravityPerTick * share;
  }

  const vexa_core::Vec3 wanted = vehicle_move(forward, vy, state.heading);
  const ControllerSettings& controller = vy > 0.0F ? free_controller : drive_controller;
  const Movement movement =
      world.sweep(controller, context.body, context.shape, Pose{state.position, yaw_rotation(state.heading)}, wanted);
  if (bumped(wanted, movement.translation)) forward *= kBumpKeptSpeed;

  state.grounded = movement.grounded;
  if (state.grounded && vy < 0.0F) vy = 0.0F;
  state.vertical_speed = vy;
  add_translation(state, movement.translation);
  const std::optional<Body> ground = snap_when_standing(world, state, context);
  finish_vehicle(world, state, context, forward);
  return ground;
}

}  // namespace vexa_physics::bodies::plane
