#pragma once
// The liquid around a body, as the simulation finds it for the movers.

#include <limits>
#include <optional>

#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/world/ids.hpp"

namespace vexa_physics {

struct MediumLiquid {
  vexa_core::world::NetId volume;
  vexa_core::liquid::LiquidParams params;
};

struct Medium {
  float surface = -std::numeric_limits<float>::infinity();  // top of the liquid
  float fraction = 0.0F;                                    // submerged part of the body, 0..1
  std::optional<MediumLiquid> liquid;                       // present when the body is in a liquid volume

  bool in_liquid() const { return liquid.has_value(); }
};

}  // namespace vexa_physics
