// Loading: reading failures as one problem, complete validation in the fixed
// order of its steps.

#include "vexa_game/validate/load.hpp"

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using testing::game_with;
using testing::problem;
using testing::problems_of;
using testing::problems_with;

// Empty text fails in the JSON reader. The result is one problem with an empty path, and to_string
// then prints the message alone.
TEST(Load, TextThatCannotBeReadIsOneProblem) {
  EXPECT_EQ(problems_of(""), (std::vector<Problem>{problem("", "EOF while parsing a value at line 1 column 0")}));
  EXPECT_EQ(to_string(problems_of("")[0]), "EOF while parsing a value at line 1 column 0");

  // A missing required field is also a reading failure, with an empty path.
  const auto missing_format = problems_of(R"({"name": "игра"})");
  ASSERT_EQ(missing_format.size(), 1u);
  EXPECT_EQ(missing_format[0].path, "");
  EXPECT_TRUE(missing_format[0].message.starts_with("missing field `format`")) << missing_format[0].message;

  // A field of the wrong type is reported under its dotted path, and to_string joins path and
  // message with ": ".
  const auto bad_field = problems_with(R"("players": {"max": "много"})");
  ASSERT_EQ(bad_field.size(), 1u);
  EXPECT_EQ(bad_field[0].path, "players.max");
  EXPECT_TRUE(to_string(bad_field[0]).starts_with("players.max: invalid type")) << to_string(bad_field[0]);
}

TEST(Load, ReportsEveryProblemInStepOrder) {
  // Validation does not stop at the first problem. The format and name problems both come back, in
  // the order the steps run.
  EXPECT_EQ(problems_of(R"({"format": 2, "name": ""})"),
            (std::vector<Problem>{
                problem("format", "версия формата 2, этот движок понимает 1"),
                problem("name", "название игры должно быть непустым и не длиннее 80 знаков"),
            }));
  // Slots come before rigs in the text; rigs are checked first.
  const auto problems = problems_with(R"("slots": [{"arena": "нет", "at": [0, 0, 0]}], "rigs": {"car": {"parts": [{"name": "a", "size": [1, 1, 1]}]}})");
  // The order follows the steps, not the order of keys in the text.
  EXPECT_EQ(problems, (std::vector<Problem>{
                          problem("rigs.car", "имя сборки: непустое, до 32 знаков и не из встроенных"),
                          problem("slots[0].arena", "арены \"нет\" нет в разделе arenas"),
                      }));
}

// An empty game loads with the three built-in liquids already present, and with no instances and
// an empty landscape and coarse grid.
TEST(Load, AGameWithoutProblemsHasTheBuiltInLiquids) {
  const Game game = testing::loaded_with("");
  EXPECT_TRUE(game.liquids.contains("acid"));
  EXPECT_TRUE(game.liquids.contains("lava"));
  EXPECT_TRUE(game.liquids.contains("water"));
  EXPECT_EQ(game.name, "игра");
  EXPECT_TRUE(game.instances.empty());
  EXPECT_EQ(game.landscape->object_count(), 0u);
  EXPECT_TRUE(game.coarse->empty());
}

}  // namespace
}  // namespace vexa_game::validate
