#pragma once
// The single entry through which a game file text becomes a runnable game.

#include <expected>
#include <string_view>
#include <vector>

#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_game/validate/problem.hpp"

namespace vexa_game::validate {

// Reads and validates the whole text. A text that cannot be read yields exactly
// one problem; a readable one is checked completely and yields either the game
// or every problem found, in the order found.
std::expected<Game, std::vector<Problem>> load(std::string_view text, const ScriptResolver& resolver);

}  // namespace vexa_game::validate
