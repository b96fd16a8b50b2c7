#pragma once
// Who sees a player-data value (the game file's visibility of a key).

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa_core::world {

enum class Visibility : std::uint8_t { All = 0, Team = 1, Owner = 2 };

inline constexpr std::array<std::string_view, 3> visibility_names{"all", "team", "owner"};
constexpr const auto& name_table(Visibility) { return visibility_names; }

}  // namespace vexa_core::world
