#include "vexa_sim/client_scripts/client_players.hpp"

#include <gtest/gtest.h>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {
namespace {

// Offline, the records come from the simulation; player data keeps to what
// the viewer may see ("prize" is for the carrier's team only).
TEST(ClientPlayers, ComeFromTheSimulationWithTheViewersShareOfData) {
  Simulation simulation = Simulation::from_world(vexa_game::bundled(), std::nullopt, 1, true);
  simulation.add_player(PlayerId{0}, "Игрок");
  simulation.add_player(PlayerId{1}, "Гость");
  ASSERT_TRUE(simulation.set_player_data(PlayerId{1}, "prize", Scalar::boolean(true)));
  ASSERT_TRUE(simulation.give_item(PlayerId{1}, "стрела", 3));
  simulation.add_score(PlayerId{1}, 4);

  const auto players = client_players(simulation, PlayerId{1});
  ASSERT_EQ(players.size(), 2U);
  EXPECT_EQ(players[0].name, "Игрок");
  EXPECT_EQ(players[1].id, PlayerId{1});
  EXPECT_EQ(players[1].scope, Scope::lobby());
  EXPECT_EQ(players[1].score, 4);
  EXPECT_EQ(players[1].inventory, (std::vector<std::pair<std::string, std::uint32_t>>{{"стрела", 3}}));
  EXPECT_EQ(players[1].data, (std::vector<std::pair<std::string, Scalar>>{{"prize", Scalar::boolean(true)}}));
  EXPECT_TRUE(client_players(simulation, std::nullopt)[1].data.empty());
}

}  // namespace
}  // namespace vexa_sim::client_scripts
