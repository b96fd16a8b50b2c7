// The game view's own visuals and HUD over the built-in game played offline.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexa_client/game/game.hpp"

namespace vexa_client::game {
namespace {

// Runs the built-in offline game for the given number of sixtieth-of-a-second updates with no
// input, so each test starts past its first frames; zero frames gives the game as created.
Game offline_after(int frames) {
  Game game = Game::offline();
  for (int frame = 0; frame < frames; ++frame) game.update(1.0F / 60.0F, vexa_core::world::PlayerInput{});
  return game;
}

TEST(GameViewVisuals, OfflineFrameDrawsTheOwnCharacterAndAnimatesOncePerClock) {
  Game game = offline_after(30);
  ASSERT_TRUE(game.own_id && game.own_net_id);
  std::vector<Visual> out;
  game.visuals(out);
  // Only visuals whose owner is the own character's net id are counted, so other players, props
  // and landscape cannot make up the nine.
  const auto own = std::count_if(out.begin(), out.end(), [&](const Visual& v) { return v.owner == *game.own_net_id; });
  EXPECT_GE(own, 9);
  const character::Motion* motion = game.world_visuals.character_motion(*game.own_id);
  ASSERT_NE(motion, nullptr);
  // The motion's time is read between two lists in the same frame; it must stay equal, so listing
  // visuals more than once per update never advances the animation.
  const float time = motion->time;
  game.visuals(out);  // a second list in the same frame
  EXPECT_FLOAT_EQ(motion->time, time);

  std::size_t landscape = 0;
  auto count = [&](const LandscapeItem&) { ++landscape; };
  // The landscape goes to a callback item by item instead of into the list; counting them only
  // checks that the built-in game has some.
  game.landscape_visuals(count);
  EXPECT_GT(landscape, 0U);
}

TEST(GameViewVisuals, OfflineHudShowsTheOwnPlayerAndTheScriptTexts) {
  Game game = offline_after(40);
  const Hud plain = game.hud();
  ASSERT_FALSE(plain.roster.empty());
  EXPECT_TRUE(std::any_of(plain.roster.begin(), plain.roster.end(), [](const HudPlayer& p) { return p.me && p.name == "Игрок"; }));
  EXPECT_TRUE(plain.labels.empty());  // no name tags offline
  // Each script text pairs the name of a place on screen with what is shown there.
  const Hud with_scripts = game.hud_with_scripts();
  // The built-in game's screen script shows the lobby's countdown at the top.
  ASSERT_FALSE(with_scripts.texts.empty());
  EXPECT_EQ(with_scripts.texts.front().first, "top");
  EXPECT_FALSE(with_scripts.texts.front().second.text.empty());
}

TEST(GameViewVisuals, RigLooksAndPosesOfTheRunningGame) {
  Game game = offline_after(1);
  EXPECT_TRUE(game.rig_look("helicopter").has_value());
  EXPECT_FALSE(game.rig_look("нет такой").has_value());
  // A pose is asked for by name and a tick; passing no pose at all yields nothing, just as an
  // unknown rig look does.
  EXPECT_TRUE(game.resolve_pose(std::pair{std::string_view("wave"), std::uint64_t{0}}).has_value());
  EXPECT_FALSE(game.resolve_pose(std::nullopt).has_value());
}

}  // namespace
}  // namespace vexa_client::game
