/*
 * Loads the embedded built-in game through the same validation as any game file, and ends the
 * program with a report on standard error when validation fails.
 */
#include "vexa_game/bundled.hpp"

#include <cstdio>
#include <cstdlib>

#include "vexa_game/builtin/bundled_game.hpp"
#include "vexa_game/validate/load.hpp"

namespace vexa_game {

std::string bundled_failure_report(std::span<const validate::Problem> problems) {
  return "вшитая игра проверяется тестом: " + validate::to_debug_string(problems);
}

validate::Game bundled() {
  auto game = validate::load(builtin::game_file_text(), builtin::resolve_script);
  if (!game) {
    const std::string report = bundled_failure_report(game.error());
    std::fprintf(stderr, "%s\n", report.c_str());
    std::abort();
  }
  // Moves the validated game out of the expected value so no copy of the whole game is made.
  return std::move(*game);
}

}  // namespace vexa_game
