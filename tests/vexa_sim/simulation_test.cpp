/*
 * Tests building a Simulation: empty, from a game with a lobby and an arena instance, and from a
 * single arena world. It also covers how players join, with team choice, colours and ignored
 * duplicates, and how scope queries handle unknown players. The tick work is tested too: timers
 * and door closings run only in an authoritative world, movers run in both kinds, and spawned
 * objects are removed on their despawn tick. The games come from small_game, with seed 1 unless a
 * test needs another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim_fixture.hpp"
#include "vexa_sim/random.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::RoundPhase;

// With no game, each step only advances the tick counter.
TEST(SimulationConstruction, EmptyWorldOnlyCountsTicks) {
  Simulation simulation = Simulation::empty();
  EXPECT_FALSE(simulation.game);
  EXPECT_TRUE(simulation.areas().empty());
  EXPECT_TRUE(simulation.authoritative);
  EXPECT_EQ(simulation.world.next_id.value, 0U);
  simulation.step();
  simulation.step();
  EXPECT_EQ(simulation.tick, 2U);
}

TEST(SimulationConstruction, LobbyWorldBuildsTheLobbyAndItsArenas) {
  const auto game = testing::small_game();
  const Simulation simulation = Simulation::from_game(game, 1, true);
  // The random state starts as the seed XORed with script_random_salt.
  EXPECT_EQ(simulation.runtime.rng, 1 ^ script_random_salt);
  EXPECT_EQ(simulation.landscape_generation, 1U);
  const auto areas = simulation.areas();
  ASSERT_EQ(areas.size(), 2U);
  EXPECT_EQ(areas[0]->scope, Scope::lobby());
  EXPECT_EQ(areas[0]->generation, 1U);
  EXPECT_EQ(areas[0]->max_players, game::unlimited_players);
  EXPECT_EQ(areas[1]->scope, Scope::arena(0));
  EXPECT_EQ(areas[1]->generation, 0U);
  EXPECT_EQ(areas[1]->arena, "поле");
  EXPECT_EQ(areas[1]->teams.size(), 2U);
  // The arena's bounds and objects stand in the slot at x = 100.
  EXPECT_FLOAT_EQ(areas[1]->bounds->corners[0].x, 90.0F);
  const auto wall = simulation.net_id_of("поле#0/стена");
  ASSERT_TRUE(wall);
  // The arena's wall, id 0 in the arena spec, lives at 1'048'576, which is 2^20, not at its file
  // id.
  EXPECT_EQ(wall->value, 1'048'576U);
  // The plate was resolved to the door's id.
  const auto plate = simulation.runtime.live_by_name("плита");
  ASSERT_TRUE(plate);
  EXPECT_EQ(simulation.runtime.objects[*plate].activates, NetId{1});
}

TEST(SimulationConstruction, OwnWorldHasNoLobbyAndStartsPlayersInItsArena) {
  const auto game = testing::small_game();
  // This world is built from arena "поле", instance 0, as a mirror.
  Simulation simulation = Simulation::from_world(game, "поле", 0, false);
  EXPECT_FALSE(simulation.runtime.lobby);
  ASSERT_EQ(simulation.runtime.arenas.size(), 1U);
  simulation.add_player(PlayerId{3}, "Игрок");
  // With no lobby, a new player starts in the world's only arena.
  EXPECT_EQ(simulation.scope_of(PlayerId{3}), Scope::arena(0));
  EXPECT_EQ(simulation.players_in(Scope::arena(0)), std::vector<PlayerId>{PlayerId{3}});
}

TEST(SimulationPlayers, AddingAPlayerTwiceChangesNothing) {
  const auto game = testing::small_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  simulation.runtime.events.clear();
  const NetId first = simulation.add_player(PlayerId{0}, "Игрок");
  // The second add, with another name, returns the same id. Only one PlayerJoin is queued and the
  // first name stays.
  const NetId again = simulation.add_player(PlayerId{0}, "Другой");
  EXPECT_EQ(first, again);
  EXPECT_GE(first.value, first_spawned_id);  // above every id of the game file
  ASSERT_EQ(simulation.runtime.events.size(), 1U);
  EXPECT_EQ(simulation.runtime.events[0].scope, Scope::lobby());
  EXPECT_EQ(std::get<game::events::PlayerJoin>(simulation.runtime.events[0].event).name, "Игрок");
  const game::PlayerInfo& info = simulation.runtime.players.at(PlayerId{0});
  EXPECT_EQ(info.name, "Игрок");
  EXPECT_EQ(info.team, 0U);
  EXPECT_EQ(info.body_name, "walker");
  EXPECT_EQ(simulation.runtime.look_changed, std::vector<PlayerId>{PlayerId{0}});
  // No spawn points and no bounds: player 0 starts at (3, 2, 4).
  const auto* character = simulation.world.entities.get<Character>(simulation.players.at(PlayerId{0}).character);
  ASSERT_NE(character, nullptr);
  EXPECT_FLOAT_EQ(character->state.position.x, 3.0F);
  EXPECT_FLOAT_EQ(character->state.position.y, 2.0F);
  EXPECT_FLOAT_EQ(character->state.position.z, 4.0F);
  // The second player joins the emptier team and wears its colour.
  simulation.add_player(PlayerId{1}, "Второй");
  EXPECT_EQ(simulation.runtime.players.at(PlayerId{1}).team, 1U);
  const auto* primitive =
      simulation.world.entities.get<vexa_core::world::Primitive>(simulation.players.at(PlayerId{1}).character);
  EXPECT_EQ(primitive->color, (vexa_core::Rgb{0, 0, 1}));
  EXPECT_EQ(primitive->shape, vexa_core::world::Shape::Capsule);
}

TEST(SimulationPlayers, PlayersWithoutTeamsTakeThePaletteInTurn) {
  Simulation simulation = Simulation::empty();
  simulation.add_player(PlayerId{0}, "a");
  simulation.add_player(PlayerId{6}, "b");
  const auto colour = [&](std::uint32_t id) {
    return simulation.world.entities.get<vexa_core::world::Primitive>(simulation.players.at(PlayerId{id}).character)
        ->color;
  };
  EXPECT_EQ(colour(0), (vexa_core::Rgb{0.95F, 0.35F, 0.10F}));
  // Ids 0 and 6 get the same palette colour, though they joined one after the other.
  EXPECT_EQ(colour(6), colour(0));
  EXPECT_EQ(simulation.runtime.players.at(PlayerId{0}).look.rig, vexa_core::character::Rig::humanoid());
}

TEST(SimulationScopes, ScopeQueriesIgnoreUnknownPlayers) {
  Simulation simulation = Simulation::empty();
  // The player is not yet known, so the scope change is dropped and scope_of falls back to the
  // lobby.
  simulation.set_player_scope(PlayerId{5}, Scope::arena(1));
  EXPECT_EQ(simulation.scope_of(PlayerId{5}), Scope::lobby());
  simulation.add_player(PlayerId{5}, "a");
  simulation.set_player_scope(PlayerId{5}, Scope::arena(1));
  EXPECT_EQ(simulation.scope_of(PlayerId{5}), Scope::arena(1));
  // The player has moved to arena 1, so the lobby lists no one.
  EXPECT_TRUE(simulation.players_in(Scope::lobby()).empty());
}

TEST(SimulationEvents, AMirrorQueuesNoEvents) {
  const auto game = testing::small_game();
  Simulation mirror = Simulation::from_game(game, 0, false);
  mirror.add_player(PlayerId{0}, "Игрок");
  // Setting a timer succeeds on a mirror, but neither the join nor the timer queues an event.
  ASSERT_TRUE(mirror.set_timer_in(Scope::lobby(), "t", 1, std::nullopt));
  mirror.step();
  mirror.step();
  EXPECT_TRUE(mirror.runtime.events.empty());
}

TEST(SimulationTick, TimersFireOnlyInAnAuthoritativeWorld) {
  const auto game = testing::small_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  Simulation mirror = Simulation::from_game(game, 1, false);
  for (Simulation* world : {&simulation, &mirror}) {
    world->runtime.events.clear();
    for (int n = 0; n < 10; ++n) world->step();
    // The timers are set after tick 10: "б" with delay 0 and owner 3, "а" with delay 1, and an
    // arena timer with delay 60, due at tick 70.
    ASSERT_TRUE(world->set_timer_in(Scope::lobby(), "б", 0, 3));
    ASSERT_TRUE(world->set_timer_in(Scope::lobby(), "а", 1, std::nullopt));
    ASSERT_TRUE(world->set_timer_in(Scope::arena(0), "в", 60, std::nullopt));
    world->step();
  }
  // Delay 0 at the end of tick 10 fires in tick 11, both due timers in name order.
  ASSERT_EQ(simulation.runtime.events.size(), 2U);
  EXPECT_EQ(std::get<game::events::Timer>(simulation.runtime.events[0].event).name, "а");
  const auto& second = std::get<game::events::Timer>(simulation.runtime.events[1].event);
  EXPECT_EQ(second.name, "б");
  EXPECT_EQ(second.owner, 3U);
  EXPECT_EQ(simulation.runtime.lobby->timers.size(), 0U);
  // The mirror keeps both lobby timers, since it never fires them.
  EXPECT_EQ(mirror.runtime.lobby->timers.size(), 2U);
  while (simulation.tick < 69) simulation.step();
  EXPECT_EQ(simulation.runtime.arenas[0].timers.size(), 1U);
  simulation.step();
  EXPECT_EQ(simulation.runtime.arenas[0].timers.size(), 0U);
  EXPECT_EQ(simulation.runtime.events.back().scope, Scope::arena(0));
}

TEST(SimulationTick, MoversRunInBothModesDoorClosingsOnlyWithAuthority) {
  const auto game = testing::small_game();
  for (bool authoritative : {true, false}) {
    Simulation simulation = Simulation::from_game(game, 1, authoritative);
    const std::size_t gate = *simulation.runtime.live_by_name("дверь");
    // The door opens from tick 0. Its 2 m offset takes it from y 1 to y 3 over 90 ticks.
    simulation.runtime.schedule_door(gate, true, 0);
    // Two closings are queued by hand for the door's NetId 1, at ticks 50 and 80.
    simulation.runtime.door_closings.push_back({50, NetId{1}});
    simulation.runtime.door_closings.push_back({80, NetId{1}});
    while (simulation.tick < 120) simulation.step();
    const auto& record = simulation.runtime.objects[gate];
    const auto transform = simulation.drawn_pose(record.net_id);
    ASSERT_TRUE(transform);
    if (authoritative) {
      // Closing at 50 starts at 62 from 50/90 open; at 120 it is shut again.
      EXPECT_EQ(simulation.runtime.door_closings.size(), 0U);
      EXPECT_FLOAT_EQ(record.door.to, 0.0F);
      EXPECT_NEAR(transform->translation.y, 1.0F, 1e-3F);
    } else {
      EXPECT_EQ(simulation.runtime.door_closings.size(), 2U);
      EXPECT_NEAR(transform->translation.y, 3.0F, 1e-3F);  // fully open since tick 102
    }
  }
}

TEST(SimulationTick, ExpiredObjectsAreRemovedOnTheirTick) {
  const auto game = testing::small_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  while (simulation.tick < 1000) simulation.step();
  ASSERT_TRUE(simulation.spawn_from_template("искра", {0, 1, 0}, "искра 1", Scope::lobby()));
  const std::size_t spark = *simulation.runtime.live_by_name("искра 1");
  EXPECT_EQ(simulation.runtime.objects[spark].despawn_at, 1360U);
  while (simulation.tick < 1359) simulation.step();
  EXPECT_FALSE(simulation.runtime.objects[spark].removed);
  simulation.step();
  EXPECT_TRUE(simulation.runtime.objects[spark].removed);
  // The file's own objects never expire, even with a lifetime.
  auto spec = game.templates.at("искра");
  // Spawned through spawn_object with these arguments, the same spec with a lifetime gets no
  // despawn tick.
  ASSERT_TRUE(simulation.spawn_object(spec, spec.placement, true, 77, Scope::lobby()));
  EXPECT_EQ(simulation.runtime.objects.back().despawn_at, std::nullopt);
}

}  // namespace
}  // namespace vexa_sim
