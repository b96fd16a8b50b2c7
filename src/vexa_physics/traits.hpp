#pragma once
// A player's movement traits, kept per player by the simulation and copied into
// every mover call.

#include <optional>

namespace vexa_physics {

struct Traits {
  float speed = 1.0F;        // running speed multiplier, 0..4
  float jump = 1.0F;         // jump strength multiplier, 0..4; 0 forbids jumping
  float scale = 1.0F;        // character scale, 0.5..3
  std::optional<bool> swim;  // overrides the liquid's swim permission
  std::optional<bool> dive;  // overrides the liquid's dive permission
  bool frozen = false;       // input has no effect; gravity still does

  friend bool operator==(const Traits&, const Traits&) = default;
};

// A multiplier limited to [0, 4]; a non-finite trait counts as 1, since a NaN
// passes every clamp and would carry on into the engine.
float trait_multiplier(float trait);

// The scale trait limited to [0.25, 4]; a non-finite one counts as 1.
float clamped_scale(float scale_trait);

}  // namespace vexa_physics
