// The built-in game goes through validation like any game file and loads clean.

#include <gtest/gtest.h>

#include <algorithm>

#include "vexa_game/builtin/bundled_game.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_game/validate/load.hpp"

namespace vexa_game::validate {
namespace {

// load returns either the game or the problem list; on failure the list is printed through
// bundled_failure_report.
TEST(BundledLoad, LoadsWithoutProblems) {
  const auto game = load(builtin::game_file_text(), builtin::resolve_script);
  ASSERT_TRUE(game.has_value()) << bundled_failure_report(game.error());
}

TEST(BundledLoad, HoldsItsWorldAsDescribed) {
  const Game game = bundled();
  EXPECT_EQ(game.name, "Собери кубики");

  // One slot, index 0, placed at the origin.
  ASSERT_EQ(game.instances.size(), 1u);
  EXPECT_EQ(game.instances[0].arena, "поле");
  EXPECT_EQ(game.instances[0].index, 0u);
  EXPECT_EQ(game.instances[0].placement.translation, (vexa_core::Vec3{0, 0, 0}));

  // Five lobby scenery objects and the 31 of the arena copy.
  EXPECT_EQ(game.landscape->object_count(), 36u);
  // Copied scenery carries the prefix поле#0/, while lobby scenery keeps its plain name.
  EXPECT_TRUE(game.landscape->id_of("поле#0/пол").has_value());
  EXPECT_TRUE(game.landscape->id_of("площадь").has_value());
  ASSERT_EQ(game.objects.size(), 1u);
  EXPECT_EQ(game.objects[0].name, "площадка");
  EXPECT_FALSE(game.objects[0].visible);  // a prism zone

  // The lobby's rules and the arena's rules are indices into game.scripts.
  ASSERT_TRUE(game.rules.has_value());
  EXPECT_EQ(game.scripts[*game.rules].name, "лобби");
  const ArenaSpec& field = game.arenas.at("поле");
  ASSERT_TRUE(field.rules.has_value());
  EXPECT_EQ(game.scripts[*field.rules].name, "правила");
  std::vector<std::string> client_scripts;
  for (const ScriptSpec& script : game.scripts) {
    if (script.side == file::Side::client) client_scripts.push_back(script.name);
  }
  EXPECT_EQ(client_scripts, std::vector<std::string>{"экран"});
  // Every script is kept inline; no file reference survives in the kept file.
  for (const auto& [name, script] : game.file.scripts) {
    EXPECT_TRUE(script.source.has_value()) << name;
    EXPECT_FALSE(script.file.has_value()) << name;
  }
  // The arena's object list in the file and its loaded list have the same length; together with
  // scenery, the arena holds 60 objects.
  EXPECT_EQ(game.file.arenas.at("поле").objects.size(), field.objects.size());
  EXPECT_EQ(field.objects.size() + field.scenery.size(), 60u);
  EXPECT_TRUE(game.liquids.contains("озеро"));
  EXPECT_TRUE(game.liquids.contains("water"));
  // Four liquids in all, including the game's own озеро and water.
  EXPECT_EQ(game.liquids.size(), 4u);
}

TEST(BundledLoad, FailureReportShowsTheProblemList) {
  const std::vector<Problem> problems{{"name", "плохо"}};
  // The report joins a fixed prefix with each problem shown as its path and message in quotes.
  EXPECT_EQ(bundled_failure_report(problems),
            "вшитая игра проверяется тестом: [Problem { path: \"name\", message: \"плохо\" }]");
}

}  // namespace
}  // namespace vexa_game::validate
