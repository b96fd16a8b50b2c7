/*
 * Clamps trait values into range; a NaN or infinite input yields 1.
 */
#include "vexa_physics/traits.hpp"

#include <algorithm>
#include <cmath>

namespace vexa_physics {

float trait_multiplier(float trait) {
  if (!std::isfinite(trait)) return 1.0F;
  return std::clamp(trait, 0.0F, 4.0F);
}

float clamped_scale(float scale_trait) {
  // A 0.25 floor keeps shapes from shrinking to zero.
  if (!std::isfinite(scale_trait)) return 1.0F;
  return std::clamp(scale_trait, 0.25F, 4.0F);
}

}  // namespace vexa_physics
