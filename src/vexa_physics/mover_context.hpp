#pragma once
// What a mover reads (MoverContext) and what the shape sweep and ground snap
// give back (Movement, GroundSnap).

#include <optional>
#include <span>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_physics/body.hpp"
#include "vexa_physics/medium.hpp"
#include "vexa_physics/shape.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_physics {

// Built by step_body for one tick of one body.
struct MoverContext {
  Body body;
  vexa_core::world::PlayerInput input;  // cleaned; all zero while frozen
  vexa_core::body::BodyParams params;
  Medium medium;
  Shape shape;         // the collider at `scale`
  float scale = 1.0F;  // clamped to [0.25, 4]
  Traits traits;
  bool carried = false;  // the character's platform carried it this tick
};

// One obstacle a sweep met.
struct SweepCollision {
  Body body;
  vexa_core::Vec3 normal;               // pointing from the obstacle towards the mover
  vexa_core::Vec3 translation_applied;  // of the move before this contact
  vexa_core::Vec3 translation_remaining;
};

// The result of a sweep. The body is not moved by it: the mover commits.
struct Movement {
  vexa_core::Vec3 translation;  // achieved
  bool grounded = false;        // the move ends standing on ground
  bool sliding = false;         // sliding down a slope too steep to climb
  // The obstacles met, in order; the world's buffer, valid until its next sweep.
  std::span<const SweepCollision> collisions;
};

struct GroundSnap {
  float correction = 0.0F;  // add to y to rest 0.02 m above the ground
  std::optional<Body> ground;
};

// One obstacle the sweep ran into, in the order met.
}  // namespace vexa_physics
