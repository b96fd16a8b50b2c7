/*
 * Tests streaming of landscape physics bodies. After each step, chunks within two chunk keys of
 * the player get bodies, and loaded chunks stay until they are more than three keys away. Only
 * solid objects without a passable override get bodies. Also covers solidity, visibility and
 * colour overrides keyed by NetId, and checks that writing a landscape tier raises
 * landscape_generation while leaving the game's shared landscape untouched. Rocks sit at key × 64
 * + 32 on x, so positions map to chunks 64 units wide.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using vexa_game::landscape::ChunkKey;
using vexa_game::landscape::LandscapeObject;

// A 2-unit cube, so a rock centred at y = 1 has its top at y = 2.
LandscapeObject rock(std::uint32_t id, Vec3 position, bool solid = true) {
  LandscapeObject object;
  object.id = NetId{id};
  object.position = position;
  object.size = {2, 2, 2};
  object.solid = solid;
  return object;
}

// One solid rock in the middle of every chunk from x key -3 to 8 (z key 0), a
// named one and an air-like one in chunk (2, 0).
std::shared_ptr<const vexa_game::landscape::Landscape> row_of_chunks() {
  auto landscape = std::make_shared<vexa_game::landscape::Landscape>();
  for (int key = -3; key <= 8; ++key) {
    // The ids 5000 + key stay clear of the named rocks at 6000 and 6001.
    landscape->insert(std::nullopt, rock(static_cast<std::uint32_t>(5000 + key), {key * 64.0F + 32, 1, 32}));
  }
  // Both named rocks lie in chunk 2; x = 140 and x = 150 both fall between 128 and 192.
  landscape->insert("скала", rock(6000, {140, 1, 10}));
  landscape->insert("туман", rock(6001, {150, 1, 10}, false));
  return landscape;
}

std::vector<int> loaded_x_keys(const Simulation& simulation) {
  std::vector<int> keys;
  // Only the x key is collected, since every rock has z key 0.
  for (const auto& [key, bodies] : simulation.chunk_bodies) keys.push_back(key.cx);
  std::sort(keys.begin(), keys.end());
  return keys;
}

class Streaming : public ::testing::Test {
 protected:
  Streaming() {
    // The landscape is attached before from_game so the simulation takes it from the game.
    game.landscape = row_of_chunks();
    simulation = Simulation::from_game(game, 1, true);
    simulation.add_player(PlayerId{0}, "a");
  }
  void stand_at(float x) {
    vexa_core::world::CharacterState state;
    state.position = {x, 1, 10};
    simulation.set_player_state(PlayerId{0}, state);
    // Streaming is checked after a step, so stand_at always sets the state and then steps.
    simulation.step();
  }
  // at() throws if the chunk is not loaded.
  std::size_t bodies_in(ChunkKey key) const { return simulation.chunk_bodies.at(key).size(); }

  vexa_game::validate::Game game = testing::small_game();
  Simulation simulation = Simulation::empty();
};

TEST_F(Streaming, LoadsWithinTwoChunksAndKeepsWithinThree) {
  stand_at(150);  // chunk (2, 0)
  EXPECT_EQ(loaded_x_keys(simulation), (std::vector<int>{0, 1, 2, 3, 4}));
  stand_at(150 + 64);
  // Chunk 0 is now three keys from chunk 3 and is kept; chunk 5 is within two and is loaded.
  EXPECT_EQ(loaded_x_keys(simulation), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  stand_at(150 + 128);  // chunk 4: chunk 0 is now four chunks away
  EXPECT_EQ(loaded_x_keys(simulation), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  stand_at(NAN);  // a lost position counts as chunk (0, 0)
  // From chunk 0, chunks −2 to 2 load and 3 is kept, being three keys away; 4 to 6 are dropped.
  EXPECT_EQ(loaded_x_keys(simulation), (std::vector<int>{-2, -1, 0, 1, 2, 3}));
}

TEST_F(Streaming, OnlySolidObjectsOutsideOverridesGetBodies) {
  stand_at(150);
  EXPECT_EQ(bodies_in({2, 0}), 2U);  // the middle rock and "скала", not "туман"
  const std::size_t bodies = simulation.physics.body_count();
  // Making a solid rock passable removes its body from both the chunk and the physics world, and
  // records a passable override.
  ASSERT_TRUE(simulation.set_solid("скала", false));
  EXPECT_EQ(bodies_in({2, 0}), 1U);
  EXPECT_EQ(simulation.physics.body_count(), bodies - 1);
  EXPECT_TRUE(simulation.landscape_override(NetId{6000})->passable);
  ASSERT_TRUE(simulation.set_solid("скала", true));
  EXPECT_EQ(bodies_in({2, 0}), 2U);
  // Making it solid again matches the landscape, so the override is dropped entirely rather than
  // kept.
  EXPECT_EQ(simulation.landscape_override(NetId{6000}), nullptr);  // nothing left to override
  // Only solid landscape objects can change solidity.
  EXPECT_EQ(simulation.set_solid("туман", false).error(), "проходимость меняется только у static");

  const std::uint64_t generation = simulation.landscape_generation;
  // Removing an object raises the generation, removes its body and clears its name and id lookups.
  // A second removal is refused.
  ASSERT_TRUE(simulation.remove_by_name("скала"));
  EXPECT_GT(simulation.landscape_generation, generation);
  EXPECT_EQ(bodies_in({2, 0}), 1U);
  EXPECT_FALSE(simulation.landscape_id("скала"));
  EXPECT_FALSE(simulation.net_id_of("скала"));
  EXPECT_FALSE(simulation.name_of(NetId{6000}));
  EXPECT_EQ(simulation.remove_by_name("скала").error(), "объекта \"скала\" нет");
}

TEST_F(Streaming, OverridesOfVisibilityAndColour) {
  ASSERT_TRUE(simulation.set_visible("туман", false));
  EXPECT_EQ(simulation.landscape_override(NetId{6001})->visible, false);
  ASSERT_TRUE(simulation.set_color("туман", {0, 1, 0}));
  EXPECT_EQ(simulation.landscape_override(NetId{6001})->colour, (vexa_core::Rgb{0, 1, 0}));
  // The colour override is also stored in runtime.colours under the same NetId.
  EXPECT_EQ(simulation.runtime.colours.at(NetId{6001}), (vexa_core::Rgb{0, 1, 0}));
  // The top is the centre y of 1 plus half the size of 2.
  EXPECT_EQ(simulation.object_top("туман"), (Vec3{150, 2, 10}));
  EXPECT_EQ(simulation.name_of(NetId{6001}), "туман");
}

TEST_F(Streaming, WritingATierNeverChangesTheGamesCopy) {
  const std::uint64_t generation = simulation.landscape_generation;
  // Taking the landscape for writing raises the generation by one before anything is changed.
  simulation.landscape_mut();
  EXPECT_EQ(simulation.landscape_generation, generation + 1);
  stand_at(150);
  // Key (40, 40) was never loaded, and unloading it along with chunk 2 is still accepted.
  simulation.unload_chunks({{2, 0}, {40, 40}});
  // The simulation's landscape loses chunk 2 while the game's copy keeps it.
  EXPECT_EQ(simulation.landscape->chunk({2, 0}), nullptr);
  EXPECT_NE(game.landscape->chunk({2, 0}), nullptr);
  EXPECT_FALSE(simulation.chunk_bodies.contains({2, 0}));
  // By this point the generation has risen by three in all.
  EXPECT_EQ(simulation.landscape_generation, generation + 3);
  simulation.far_mut();
  simulation.set_coarse({rock(1, {})});
  EXPECT_EQ(simulation.coarse->size(), 1U);
  // Taking the far tier for writing and setting the coarse objects add two more.
  EXPECT_EQ(simulation.landscape_generation, generation + 5);
}

}  // namespace
}  // namespace vexa_sim
