// The printed and debug forms of problems.

#include "vexa_game/validate/problem.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "vexa_game/validate/checker.hpp"

namespace vexa_game::validate {
namespace {

TEST(Problem, PrintsPathAndMessageOrTheMessageAlone) {
  // With a path the text is "path: message". With an empty path only the message is printed, with
  // no leading colon.
  EXPECT_EQ(to_string(Problem{"teams[0].color", "цвет"}), "teams[0].color: цвет");
  EXPECT_EQ(to_string(Problem{"", "EOF while parsing a value at line 1 column 0"}),
            "EOF while parsing a value at line 1 column 0");
  std::ostringstream out;
  // Streaming a problem gives the same text as to_string.
  out << Problem{"players.health", "запас здоровья от 1 до 10000"};
  EXPECT_EQ(out.str(), "players.health: запас здоровья от 1 до 10000");
}

TEST(Problem, DebugFormsQuoteAndEscapeBothFields) {
  const Problem problem{"rigs.\"x\"", "a\nb"};
  // The debug form puts each field in double quotes and escapes inner quotes and the newline, so
  // the whole problem stays on one line.
  EXPECT_EQ(to_debug_string(problem), R"(Problem { path: "rigs.\"x\"", message: "a\nb" })");
  // The alternate form puts each field on its own line, indented four spaces, with a trailing
  // comma after every field including the last.
  EXPECT_EQ(to_debug_string_alternate(problem), "Problem {\n    path: \"rigs.\\\"x\\\"\",\n    message: \"a\\nb\",\n}");
}

TEST(Problem, ListForms) {
  const std::vector<Problem> problems{{"a", "1"}, {"", "2"}};
  EXPECT_EQ(to_debug_string(problems),
            R"([Problem { path: "a", message: "1" }, Problem { path: "", message: "2" }])");
  // An empty list prints as bare brackets.
  EXPECT_EQ(to_debug_string(std::vector<Problem>{}), "[]");
  // Nested problems indent four more spaces per level, and each item in the list also ends with a
  // comma.
  EXPECT_EQ(to_debug_string_alternate(problems),
            "[\n"
            "    Problem {\n"
            "        path: \"a\",\n"
            "        message: \"1\",\n"
            "    },\n"
            "    Problem {\n"
            "        path: \"\",\n"
            "        message: \"2\",\n"
            "    },\n"
            "]");
}

TEST(Checker, KeepsProblemsInTheOrderFoundAndTheLimitsOfLoad) {
  Checker checker;
  checker.fail("a", "first");
  checker.fail("b", std::string("second"));
  // fail appends problems in call order and accepts both a literal and a std::string message.
  EXPECT_EQ(checker.problems, (std::vector<Problem>{{"a", "first"}, {"b", "second"}}));
  // These are the load limits a freshly constructed checker starts with.
  EXPECT_EQ(checker.max_live_objects, 20'000u);
  EXPECT_EQ(checker.max_landscape_objects, 2'000'000u);
  EXPECT_EQ(checker.max_dynamic_bodies, 200u);
  EXPECT_EQ(checker.max_lights, 16u);
  EXPECT_EQ(checker.max_script_bytes, 65'536u);
  EXPECT_EQ(checker.max_total_script_bytes, 262'144u);
  EXPECT_EQ(checker.max_players, 32u);
}

}  // namespace
}  // namespace vexa_game::validate
