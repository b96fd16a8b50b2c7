#pragma once
// The movers of the four driven body kinds, one tick of 1/60 s each. A vehicle
// moves as its driver's character body; an undriven vehicle gets zero input.
// The input's stick is the controls: x steers, y is the throttle. Each mover
// keeps the vehicle's momentum in the state's horizontal velocity and returns
// the body stood on after a ground snap (car, plane, a boat on land), or none.

#include <optional>

#include "vexa_core/world/character_state.hpp"
#include "vexa_physics/body.hpp"
#include "vexa_physics/mover_context.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics::bodies::car {
std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context);
}

namespace vexa_physics::bodies::boat {
std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context);
}

namespace vexa_physics::bodies::flyer {
std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context);
}

namespace vexa_physics::bodies::plane {
std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context);
}
