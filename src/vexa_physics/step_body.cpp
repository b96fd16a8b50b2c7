// step_body: the one entry through which the simulation moves a character or
// driven vehicle for a tick.
//
// For the movers (src/vexa_physics/movers/): step_body calls
//   bodies::walker::step, bodies::car::step, bodies::boat::step,
//   bodies::flyer::step and bodies::plane::step
// each as (PhysicsWorld&, CharacterState&, const MoverContext&) and returning
// the body stood on (std::optional<Body>). The context's input is already
// cleaned, its shape built at the clamped scale, and the state's submerged
// fraction set from the medium.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa_physics/movers/vehicles.hpp"
#include "vexa_physics/movers/walker.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics {

vexa_core::world::PlayerInput clean_input(const vexa_core::world::PlayerInput& input, bool frozen) {
  if (frozen) return vexa_core::world::PlayerInput{};
  return input.sanitized();
}

std::optional<Body> PhysicsWorld::step_body(Body body, vexa_core::world::CharacterState& state,
                                            const vexa_core::world::PlayerInput& input,
                                            const vexa_core::body::BodyParams& params, const Traits& traits,
                                            const Medium& medium, bool carried) {
  MoverContext context;
  context.body = body;
  context.input = clean_input(input, traits.frozen);
  context.params = params;
  context.medium = medium;
  context.scale = clamped_scale(traits.scale);
  context.shape = bodies::shape_of(params, context.scale);
  // A non-finite multiplier counts as 1, so that no NaN can reach the engine.
  context.traits = traits;
  if (!std::isfinite(context.traits.speed)) context.traits.speed = 1.0F;
  if (!std::isfinite(context.traits.jump)) context.traits.jump = 1.0F;
  if (!std::isfinite(context.traits.scale)) context.traits.scale = 1.0F;
  context.carried = carried;
  state.immersion = medium.fraction;

  using vexa_core::body::BodyKind;
  switch (params.kind) {
    case BodyKind::Car:
      return bodies::car::step(*this, state, context);
    case BodyKind::Flyer:
      return bodies::flyer::step(*this, state, context);
    case BodyKind::Plane:
      return bodies::plane::step(*this, state, context);
    case BodyKind::Boat:
      return bodies::boat::step(*this, state, context);
    case BodyKind::Walker:
    case BodyKind::Mount:
      break;
  }
  return bodies::walker::step(*this, state, context);
}

}  // namespace vexa_physics
