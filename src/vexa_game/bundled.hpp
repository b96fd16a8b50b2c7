#pragma once
// The built-in game "Собери кубики", loaded and validated like any game file.

#include <span>
#include <string>

#include "vexa_game/validate/game.hpp"
#include "vexa_game/validate/problem.hpp"

namespace vexa_game {

// The built-in game, ready to run. Its content is checked by a test; should it
// ever fail validation, the program ends with the problem list on standard error.
validate::Game bundled();

// What ends the program when the built-in game fails: the fixed text and the
// debug form of the problem list.
std::string bundled_failure_report(std::span<const validate::Problem> problems);

}  // namespace vexa_game
