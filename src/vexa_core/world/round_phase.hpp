#pragma once
// The phase of an area's round; scripts see the names.

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa_core::world {

enum class RoundPhase : std::uint8_t { Waiting = 0, Countdown = 1, Playing = 2, Ended = 3 };

inline constexpr std::array<std::string_view, 4> round_phase_names{"waiting", "countdown", "playing", "ended"};
constexpr const auto& name_table(RoundPhase) { return round_phase_names; }

}  // namespace vexa_core::world
