// The built-in game runs offline on an authoritative simulation and online on
// a mirror; both build its lobby and its one arena slot.

#include <gtest/gtest.h>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

TEST(BuiltinGame, BuildsItsLobbyAndArenaAndStreamsTheGround) {
  const auto game = vexa_game::bundled();
  Simulation simulation = Simulation::from_world(game, std::nullopt, 1, true);
  const auto areas = simulation.areas();
  ASSERT_EQ(areas.size(), 2U);
  EXPECT_EQ(areas[0]->scope, Scope::lobby());
  EXPECT_EQ(areas[1]->arena, "поле");
  EXPECT_EQ(areas[1]->teams.size(), 2U);
  EXPECT_TRUE(areas[1]->bounds);
  EXPECT_TRUE(simulation.net_id_of("площадка"));
  const auto zone = simulation.runtime.live_by_name("площадка");
  ASSERT_TRUE(zone);
  EXPECT_TRUE(simulation.runtime.objects[*zone].launch);
  EXPECT_EQ(simulation.launchers().size(), 1U);

  const NetId character = simulation.add_player(PlayerId{0}, "Игрок");
  EXPECT_GE(character.value, first_spawned_id);
  for (int n = 0; n < 5; ++n) simulation.step();
  EXPECT_EQ(simulation.tick, 5U);
  // The player stands on the lobby square at x = 80: its chunk and neighbours
  // carry the scenery's bodies, the far arena's too.
  EXPECT_TRUE(simulation.chunk_bodies.contains({1, 0}));
  EXPECT_TRUE(simulation.net_id_of("поле#0/пол"));

  Simulation mirror = Simulation::from_world(game, std::nullopt, 0, false);
  EXPECT_EQ(mirror.areas().size(), 2U);
  mirror.add_player(PlayerId{0}, "Игрок");
  mirror.step();
  EXPECT_TRUE(mirror.runtime.events.empty());
}

TEST(BuiltinGame, OwnWorldOfItsArena) {
  const auto game = vexa_game::bundled();
  const Simulation simulation = Simulation::from_world(game, "поле", 1, true);
  EXPECT_FALSE(simulation.runtime.lobby);
  ASSERT_EQ(simulation.runtime.arenas.size(), 1U);
  EXPECT_TRUE(simulation.landscape->id_of("поле#0/пол"));
}

}  // namespace
}  // namespace vexa_sim
