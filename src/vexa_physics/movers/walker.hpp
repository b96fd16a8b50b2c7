#pragma once
// The walker mover: one tick of a walking character (body kind walker) or a
// ridden animal (mount): running, jumping, falling under its own gravity,
// wading through shallow liquid, and swimming and diving in deep liquid.

#include <optional>

#include "vexa_core/world/character_state.hpp"
#include "vexa_physics/body.hpp"
#include "vexa_physics/mover_context.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics::bodies::walker {

// Advances the character one tick of 1/60 s, moving its body only through the
// world's sweep, ground_snap and commit. Returns the body stood on at the end
// of the tick, or none (in the air, or swimming).
std::optional<Body> step(PhysicsWorld& world, vexa_core::world::CharacterState& state, const MoverContext& context);

}  // namespace vexa_physics::bodies::walker
