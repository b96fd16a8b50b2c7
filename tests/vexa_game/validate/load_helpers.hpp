#pragma once
// Small game files for the validation tests: a valid header with the given
// sections, loaded with a resolver that knows a few script files.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vexa_game/file/read_game_file.hpp"
#include "vexa_game/validate/load.hpp"

namespace vexa_game::validate::testing {

// {"format": 1, "name": "игра", <sections>}
inline std::string game_with(std::string_view sections) {
  std::string text = R"({"format": 1, "name": "игра")";
  if (!sections.empty()) {
    text += ", ";
    text += sections;
  }
  return text + "}";
}

// Knows "a.luau" and "lib/a.luau"; any other path is an error.
inline std::expected<std::string, std::string> test_resolver(std::string_view path) {
  if (path == "a.luau" || path == "lib/a.luau" || path == "a..b.luau") return std::string("return 1");
  return std::unexpected("нет файла " + std::string(path));
}

// The problems of a text; empty when it loads.
inline std::vector<Problem> problems_of(std::string_view text) {
  auto result = load(text, test_resolver);
  return result ? std::vector<Problem>{} : result.error();
}

inline std::vector<Problem> problems_with(std::string_view sections) { return problems_of(game_with(sections)); }

// A text that must load; a failure shows every problem.
inline Game loaded(std::string_view text) {
  auto result = load(text, test_resolver);
  if (!result) {
    ADD_FAILURE() << to_debug_string_alternate(result.error());
    return Game{};
  }
  return std::move(*result);
}

inline Game loaded_with(std::string_view sections) { return loaded(game_with(sections)); }

// The game that Checker::game builds for a file, problems or not, with the
// problems found; for the members a refused game still fills.
struct Checked {
  Game game;
  std::vector<Problem> problems;
};
inline Checked checked_with(std::string_view sections) {
  auto file = file::read_game_file(game_with(sections));
  EXPECT_TRUE(file.has_value()) << file.error().path << ": " << file.error().message;
  Checker checker;
  Game game = file ? checker.game(*file, test_resolver) : Game{};
  return {std::move(game), std::move(checker.problems)};
}

// One problem, as the tables write it.
inline Problem problem(std::string path, std::string message) { return {std::move(path), std::move(message)}; }

// A table row: extra sections of a game text and the problems they must raise.
struct SectionsCase {
  const char* name;
  std::string sections;
  std::vector<Problem> expected;
};

inline void check_sections_cases(const std::vector<SectionsCase>& cases) {
  for (const SectionsCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(problems_with(row.sections), row.expected);
  }
}

}  // namespace vexa_game::validate::testing
