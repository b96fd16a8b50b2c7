/*
 * Tests build_area, which rebuilds one area's objects under a new generation and resets its state,
 * its players' data, colours and door closings while leaving other areas alone. It also tests the
 * seeded spawner placement that build_area uses. The enter_scope cases show a player moving
 * between areas and what a carry keeps: score, inventory and health.
 */
#include <gtest/gtest.h>

#include "sim_fixture.hpp"
#include "vexa_sim/random.hpp"

namespace vexa_sim {
namespace {

using testing::object;
using vexa_core::world::RoundPhase;

// Collects the positions of live objects whose names start with prefix, in runtime order, so two
// simulations can be compared copy for copy.
std::vector<Vec3> positions_named(const Simulation& simulation, std::string_view prefix) {
  std::vector<Vec3> result;
  for (const auto& object : simulation.runtime.objects) {
    if (!object.removed && object.name.starts_with(prefix)) result.push_back(object.placement.translation);
  }
  return result;
}

TEST(BuildArea, RebuildReplacesTheAreasObjectsAndResetsItsState) {
  auto game = testing::small_game();
  game.round = vexa_game::file::RoundDef{};
  Simulation simulation = Simulation::from_game(game, 1, true);
  EXPECT_EQ(simulation.runtime.lobby->phase, RoundPhase::Waiting);
  EXPECT_EQ(simulation.runtime.arenas[0].phase, RoundPhase::Playing);

  // Before the rebuild the player, colours, a door closing, state, a timer, a team score and an
  // extra crate in the lobby all get values the rebuild must clear.
  simulation.add_player(PlayerId{0}, "a");
  auto& info = simulation.runtime.players.at(PlayerId{0});
  info.score = 9;
  info.inventory.push_back({"ключ", 1});
  info.selected_slot = 0;
  info.player_data["x"] = vexa_core::world::Scalar::number(1);
  ASSERT_TRUE(simulation.set_color("пол", {1, 0, 0}));
  ASSERT_TRUE(simulation.set_color("поле#0/стена", {0, 1, 0}));
  simulation.runtime.door_closings.push_back({500, NetId{1}});
  ASSERT_TRUE(simulation.set_state_in(Scope::lobby(), "k", vexa_core::world::Scalar::boolean(true)));
  ASSERT_TRUE(simulation.set_timer_in(Scope::lobby(), "t", 100, std::nullopt));
  simulation.set_team_score(Scope::lobby(), "красные", 5);
  ASSERT_TRUE(simulation.spawn_from_template("ящик", {0, 5, 0}, "лишний", Scope::lobby()));
  const std::size_t arena_objects = positions_named(simulation, "поле#0/").size();
  const std::size_t bodies = simulation.physics.body_count();

  simulation.build_area(Scope::lobby(), 2);
  const auto& lobby = *simulation.runtime.lobby;
  EXPECT_EQ(lobby.generation, 2U);
  EXPECT_TRUE(lobby.state.empty());
  EXPECT_TRUE(lobby.timers.empty());
  EXPECT_EQ(lobby.teams[0].score, 0);
  EXPECT_EQ(lobby.phase, RoundPhase::Waiting);
  EXPECT_FALSE(simulation.net_id_of("лишний"));
  EXPECT_TRUE(simulation.net_id_of("дверь"));
  // The lobby's colour entry is dropped; the arena wall's, at NetId 1'048'576, stays.
  EXPECT_FALSE(simulation.runtime.colours.contains(NetId{0}));
  EXPECT_TRUE(simulation.runtime.colours.contains(NetId{1'048'576}));
  EXPECT_TRUE(simulation.runtime.door_closings.empty());
  EXPECT_EQ(simulation.physics.body_count(), bodies - 1);  // the extra crate is gone
  // The arena's objects and their indexes are untouched.
  EXPECT_EQ(positions_named(simulation, "поле#0/").size(), arena_objects);
  EXPECT_EQ(simulation.runtime.objects[*simulation.runtime.live_by_name("поле#0/стена")].net_id, NetId{1'048'576});
  // The lobby player's score, inventory, slot and data are reset, and a Respawn event is queued
  // for it.
  EXPECT_EQ(info.score, 0);
  EXPECT_TRUE(info.inventory.empty());
  EXPECT_FALSE(info.selected_slot);
  EXPECT_TRUE(info.player_data.empty());
  EXPECT_EQ(std::get<game::events::Respawn>(simulation.runtime.events.back().event).player, PlayerId{0});
}

TEST(BuildArea, SpawnersFollowTheSeedAndGeneration) {
  const auto game = testing::small_game();
  // Equal seeds give equal copies in both the lobby and the arena.
  Simulation first = Simulation::from_game(game, 42, true);
  Simulation second = Simulation::from_game(game, 42, true);
  EXPECT_EQ(positions_named(first, "ящик "), positions_named(second, "ящик "));
  EXPECT_EQ(positions_named(first, "поле#0/ящик "), positions_named(second, "поле#0/ящик "));
  EXPECT_EQ(positions_named(first, "ящик ").size(), 3U);
  EXPECT_TRUE(first.net_id_of("ящик 3"));
  EXPECT_TRUE(first.net_id_of("поле#0/ящик 2"));
  const auto before = positions_named(first, "ящик ");
  // A new generation changes the spawner stream, so the lobby copies move.
  first.build_area(Scope::lobby(), 2);
  EXPECT_NE(positions_named(first, "ящик "), before);
  // A mirror places no spawner copies: its server tells it about them.
  EXPECT_TRUE(positions_named(Simulation::from_game(game, 42, false), "ящик ").empty());
}

TEST(BuildArea, FirstCandidateMatchesTheSpawnerStream) {
  auto game = testing::small_game();
  game.objects.clear();
  game.spawns = {{"ящик", 1, {Vec3{-10, 0, -10}, Vec3{10, 2, 10}}}};
  const Simulation simulation = Simulation::from_game(game, 7, true);
  // Replays the spawner stream: each candidate takes three draws, mapped into the box as minimum
  // plus draw times size, e.g. x = -10 + u1 × 20.
  std::uint64_t state = spawner_state(7, 1, false, 0);
  const float u1 = spawner_draw(state), u2 = spawner_draw(state), u3 = spawner_draw(state);
  EXPECT_EQ(positions_named(simulation, "ящик 1"),
            (std::vector<Vec3>{{-10 + u1 * 20, u2 * 2, -10 + u3 * 20}}));
}

TEST(BuildArea, ACopyWithoutRoomTakesTheThirtiethCandidate) {
  auto game = testing::small_game();
  // A 100 × 10 × 100 slab fills the spawn box, so no candidate has room.
  game.objects = {object("плита", 0, {0, 0, 0}, {100, 10, 100})};
  game.spawns = {{"ящик", 1, {Vec3{-10, 0, -10}, Vec3{10, 2, 10}}}};
  const Simulation simulation = Simulation::from_game(game, 7, true);
  std::uint64_t state = spawner_state(7, 1, false, 0);
  // 29 failed candidates use 87 draws; the copy then stands at the 30th candidate.
  for (int n = 0; n < 87; ++n) spawner_draw(state);
  const float u1 = spawner_draw(state), u2 = spawner_draw(state), u3 = spawner_draw(state);
  EXPECT_EQ(positions_named(simulation, "ящик 1"),
            (std::vector<Vec3>{{-10 + u1 * 20, u2 * 2, -10 + u3 * 20}}));
}

TEST(EnterScope, WithoutCarryEverythingButScaleAndDataIsReset) {
  auto game = testing::small_game();
  game.players.health = 100;
  Simulation simulation = Simulation::from_game(game, 1, true);
  simulation.add_player(PlayerId{0}, "a");
  auto& info = simulation.runtime.players.at(PlayerId{0});
  info.score = 7;
  info.inventory.push_back({"ключ", 2});
  info.selected_slot = 0;
  info.health = 10;
  info.spawn = Vec3{1, 1, 1};
  info.traits = {2.0F, 3.0F, 1.5F, true, false, true};
  info.player_data["x"] = vexa_core::world::Scalar::number(1);
  simulation.runtime.events.clear();

  // With an empty carry the player leaves the lobby and joins arena 0, giving one event in each
  // scope.
  simulation.enter_scope(PlayerId{0}, Scope::arena(0), {});
  ASSERT_EQ(simulation.runtime.events.size(), 2U);
  EXPECT_EQ(simulation.runtime.events[0].scope, Scope::lobby());
  const auto& leave = std::get<game::events::PlayerLeave>(simulation.runtime.events[0].event);
  // The leave event holds a snapshot taken before the reset: score 7, team 0, one item.
  EXPECT_EQ(leave.info->score, 7);
  EXPECT_EQ(leave.info->team, 0U);
  EXPECT_EQ(leave.info->inventory.size(), 1U);
  EXPECT_EQ(simulation.runtime.events[1].scope, Scope::arena(0));
  EXPECT_EQ(std::get<game::events::PlayerJoin>(simulation.runtime.events[1].event).name, "a");

  EXPECT_EQ(info.scope, Scope::arena(0));
  EXPECT_EQ(info.score, 0);
  EXPECT_TRUE(info.inventory.empty());
  EXPECT_FALSE(info.selected_slot);
  EXPECT_FALSE(info.spawn);
  EXPECT_EQ(info.health, 100.0F);
  // Traits return to their defaults except the third value, 1.5, which survives like player_data.
  EXPECT_EQ(info.traits, (vexa_physics::Traits{1.0F, 1.0F, 1.5F, std::nullopt, std::nullopt, false}));
  EXPECT_EQ(info.player_data.size(), 1U);
  // Arena 0's ring: no spawn points, bounds centred on the slot at x = 100.
  const auto* character = simulation.world.entities.get<Character>(simulation.players.at(PlayerId{0}).character);
  // 103 is the slot's x 100 plus the ring's 3 m, and z is 4 as in a ring without spawn points.
  EXPECT_FLOAT_EQ(character->state.position.x, 103.0F);
  EXPECT_FLOAT_EQ(character->state.position.z, 4.0F);
}

TEST(EnterScope, CarryKeepsScoreInventoryAndHealthAndOwnScopeDoesNothing) {
  auto game = testing::small_game();
  game.players.health = 100;
  Simulation simulation = Simulation::from_game(game, 1, true);
  simulation.add_player(PlayerId{0}, "a");
  auto& info = simulation.runtime.players.at(PlayerId{0});
  info.score = 7;
  info.inventory.push_back({"ключ", 2});
  info.health = 10;
  simulation.runtime.events.clear();
  // Entering the scope the player is already in emits no events.
  simulation.enter_scope(PlayerId{0}, Scope::lobby(), {});
  EXPECT_TRUE(simulation.runtime.events.empty());
  // Carrying everything keeps score 7, the item and health 10.
  simulation.enter_scope(PlayerId{0}, Scope::arena(0), {true, true, true, true});
  EXPECT_EQ(info.score, 7);
  EXPECT_EQ(info.inventory.size(), 1U);
  EXPECT_EQ(info.health, 10.0F);
  // A missing area: no team colour change, the character goes to the origin.
  simulation.enter_scope(PlayerId{0}, Scope::arena(3), {});
  EXPECT_FALSE(info.team);
  const auto* character = simulation.world.entities.get<Character>(simulation.players.at(PlayerId{0}).character);
  EXPECT_EQ(character->state.position, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace vexa_sim
