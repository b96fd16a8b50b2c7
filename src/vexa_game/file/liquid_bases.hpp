#pragma once

// The three liquids every game has ("water", "lava", "acid"): the base a custom
// liquid starts from. This is the only copy of their values; validation builds
// every liquid from it.

#include <array>
#include <optional>
#include <string_view>

#include "vexa_core/liquid/liquid_params.hpp"

namespace vexa_game::file {

inline constexpr std::array<std::string_view, 3> base_liquid_names{"water", "lava", "acid"};

// The base liquid of that exact name, or none.
std::optional<vexa_core::liquid::LiquidParams> base_liquid(std::string_view name);

}  // namespace vexa_game::file
