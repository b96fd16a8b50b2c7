/*
 * Checks a simulation's per-player data: writes through set_player_data and reads through
 * player_data_for. Keys must be declared in runtime.player_data_keys, each with a visibility of
 * All, Team or Owner. The tests cover the order in which a write is refused, and how texts are
 * shortened. They also cover how an empty value erases a key, and which keys each viewer gets
 * back. Every test builds a DataFixture, so each starts with the same declared keys and three
 * players.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::Scalar;
using vexa_core::world::Visibility;

// Declares four keys, one per visibility plus a key holding a quote and a backslash. It then adds
// players 1 to 3 with no team, so the team rules are tested before teams are set.
struct DataFixture {
  Simulation simulation = Simulation::from_game(testing::small_game(), 1, true);
  DataFixture() {
    simulation.runtime.player_data_keys = {{"очки", Visibility::All}, {"план", Visibility::Team},
                                           {"тайна", Visibility::Owner}, {"ки\"\\й", Visibility::All}};
    for (std::uint32_t id : {1U, 2U, 3U}) simulation.add_player(PlayerId{id}, "игрок");
  }
  // Reads the stored map directly, so checks see exactly what a write kept, with no visibility
  // filtering.
  const auto& data(std::uint32_t id) { return simulation.runtime.players.at(PlayerId{id}).player_data; }
};

TEST(PlayerData, WritesAreRefusedInOrderWithTheirTexts) {
  DataFixture f;
  auto& sim = f.simulation;
  // An undeclared key is refused before the player is looked up; the key is quoted and escaped.
  EXPECT_EQ(sim.set_player_data(PlayerId{99}, "ключ\"\\", Scalar::number(1)).error(),
            "ключ \"ключ\\\"\\\\\" не объявлен в разделе player_data");
  // A declared key with an unknown player reaches the player lookup and fails there.
  EXPECT_EQ(sim.set_player_data(PlayerId{99}, "очки", Scalar::number(1)).error(), "такого игрока нет");
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "очки", Scalar::number(5)));
  // NaN and both infinities are refused; the loop is followed by a check that the earlier 5 is
  // still stored.
  for (const double bad : {std::nan(""), double{INFINITY}, -double{INFINITY}}) {
    EXPECT_EQ(sim.set_player_data(PlayerId{1}, "очки", Scalar::number(bad)).error(), "число должно быть конечным");
  }
  EXPECT_EQ(f.data(1).at("очки"), Scalar::number(5));
  // The declared key with a quote and a backslash is found byte for byte.
  EXPECT_TRUE(sim.set_player_data(PlayerId{1}, "ки\"\\й", Scalar::boolean(true)));
}

TEST(PlayerData, StoresReplacesTruncatesAndErases) {
  DataFixture f;
  auto& sim = f.simulation;
  // A 250-byte text of one-byte characters is cut to its first 200.
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "план", Scalar::text(std::string(250, 'a'))));
  EXPECT_EQ(f.data(1).at("план"), Scalar::text(std::string(200, 'a')));
  std::string two_byte;
  for (int i = 0; i < 201; ++i) two_byte += "ж";
  // 201 two-byte characters make 402 bytes, and 400 bytes remain: the cut counts characters and
  // never splits one.
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "план", Scalar::text(two_byte)));
  EXPECT_EQ(f.data(1).at("план").as_text().size(), 400U);  // 200 characters of two bytes, whole
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "план", Scalar::boolean(false)));
  EXPECT_EQ(f.data(1).at("план"), Scalar::boolean(false));
  // An empty value erases the key; план was the only key, so the map ends empty.
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "план", std::nullopt));
  EXPECT_TRUE(f.data(1).empty());
  ASSERT_TRUE(sim.set_player_data(PlayerId{1}, "тайна", std::nullopt));  // never set: no error
  EXPECT_TRUE(f.data(1).empty());
}

TEST(PlayerData, ReadersSeeWhatTheVisibilityAllows) {
  DataFixture f;
  auto& sim = f.simulation;
  for (const char* key : {"очки", "план", "тайна"}) ASSERT_TRUE(sim.set_player_data(PlayerId{1}, key, Scalar::number(1)));
  // Written straight into the map, past the declaration check, to see how readers treat a key that
  // is stored but no longer declared.
  sim.runtime.players.at(PlayerId{1}).player_data.emplace("старое", Scalar::number(2));  // no longer declared
  using Keys = std::vector<std::string>;
  const auto keys_seen = [&](std::uint32_t viewer) {
    Keys keys;
    for (const auto& [key, value] : sim.player_data_for(PlayerId{viewer}, PlayerId{1})) keys.push_back(key);
    return keys;
  };
  // No teams: team data is the owner's alone; the owner sees everything, in key order.
  EXPECT_EQ(keys_seen(2), (Keys{"очки"}));
  EXPECT_EQ(keys_seen(1), (Keys{"очки", "план", "старое", "тайна"}));
  // From here players 1 and 2 share team 0 and player 3 is on team 1.
  sim.runtime.players.at(PlayerId{1}).team = 0;
  sim.runtime.players.at(PlayerId{2}).team = 0;
  sim.runtime.players.at(PlayerId{3}).team = 1;
  EXPECT_EQ(keys_seen(2), (Keys{"очки", "план"}));
  EXPECT_EQ(keys_seen(3), (Keys{"очки"}));
  // An unknown owner and an unknown viewer both give an empty result rather than an error.
  EXPECT_TRUE(sim.player_data_for(PlayerId{1}, PlayerId{99}).empty());
  EXPECT_TRUE(sim.player_data_for(PlayerId{99}, PlayerId{1}).empty());
}

}  // namespace
}  // namespace vexa_sim
