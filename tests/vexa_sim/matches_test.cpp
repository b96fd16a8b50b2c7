/*
 * Tests arena matches. start_match builds or joins an arena instance and moves players in;
 * end_match, finish_match and send_to_lobby bring them back. launch_own_world records launches
 * elsewhere, a world from from_world starts its own match, and the round stage ends a match after
 * its pause. They use MatchWorld from the match fixture and check match ids, instance generations,
 * player scopes, the events queued in lobby and arena scopes, and the refusal texts.
 */
#include <gtest/gtest.h>

#include "match_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
using game::Refusal;
using vexa_core::world::RoundPhase;

TEST(Refusals, ValuesAndTexts) {
  const std::vector<std::pair<Refusal, std::string_view>> table{
      {Refusal::NoPlayer, "такого игрока нет"},
      {Refusal::NoTarget, "такого действия или объекта нет"},
      {Refusal::BadArguments, "аргументы не подходят под объявление"},
      {Refusal::TooSoon, "слишком часто"},
      {Refusal::TooFar, "слишком далеко"},
      {Refusal::InventoryFull, "в инвентаре нет места"},
      {Refusal::NothingHeld, "в руках ничего нет"},
      {Refusal::NotUsable, "этот предмет сам по себе не применяется"},
      {Refusal::MissingItem, "нет нужного предмета"},
      {Refusal::NoFreeSeat, "свободного места нет"},
  };
  for (std::size_t n = 0; n < table.size(); ++n) {
    // Each Refusal's value equals its place in the table, so the order runs from NoPlayer at 0 to
    // NoFreeSeat at 9.
    EXPECT_EQ(static_cast<std::size_t>(table[n].first), n);
    EXPECT_EQ(game::text_of(table[n].first), table[n].second);
  }
}

// A launcher started by button 0 with min 1, max 2 and no countdown; these tests call start_match
// directly.
Behavior idle_launcher() { return launcher({LaunchStart::Button{0}}, 1, 2, 0); }

TEST(Matches, StartRebuildsTheInstanceMovesThePlayersAndTellsTheLobby) {
  MatchWorld world(match_game(idle_launcher()), 3);
  Simulation& sim = world.simulation;
  // The wall is removed first, so its return shows the instance was rebuilt.
  ASSERT_TRUE(sim.remove_by_name("поле#0/стена"));

  const auto started = sim.start_match(0, ids({2, 0}));
  // start_match returns the new match id, 1.
  ASSERT_EQ(started, 1U);
  const game::Area& arena = sim.runtime.arenas[0];
  EXPECT_EQ(arena.match_id, 1U);
  EXPECT_EQ(arena.generation, 1U);
  EXPECT_TRUE(sim.runtime.live_by_name("поле#0/стена")) << "the instance is built anew";
  // players_in lists in id order (0, 2), while the MatchStart event keeps the order given (2, 0).
  EXPECT_EQ(sim.players_in(Scope::arena(0)), ids({0, 2}));
  EXPECT_EQ(world.scope(1), Scope::lobby());

  // Leave and join per player in the given order, then the match start in the lobby.
  EXPECT_EQ(event_names(sim), (std::vector<std::string_view>{"on_player_leave", "on_player_join", "on_player_leave",
                                                             "on_player_join", "on_match_start"}));
  const auto start = scoped_events_of<events::MatchStart>(sim).at(0);
  EXPECT_EQ(start.first, Scope::lobby());
  EXPECT_EQ(start.second.match, 1U);
  EXPECT_EQ(start.second.arena, "поле");
  EXPECT_EQ(start.second.players, ids({2, 0}));
  EXPECT_EQ(scoped_events_of<events::PlayerJoin>(sim).at(0).first, Scope::arena(0));

  EXPECT_EQ(sim.matches(), (std::vector<MatchInfo>{{1, "поле", RoundPhase::Playing, ids({0, 2})}}));
  // free_instance gives the index of a slot with room for the count; slot 1 is still idle.
  EXPECT_EQ(sim.free_instance("поле", 1), 1U);
  // Match ids count up across the world: the second match is 2.
  EXPECT_EQ(sim.start_match(1, ids({1})), 2U);
  // With both slots busy no free instance is found; an unknown arena name also gives nullopt.
  EXPECT_EQ(sim.free_instance("поле", 1), std::nullopt);
  EXPECT_EQ(sim.free_instance("луг", 0), std::nullopt);
}

TEST(Matches, StartRefusals) {
  auto game = match_game(idle_launcher());
  // An open arena lets players join a running match while it has room.
  game.arenas.at("поле").open = true;
  MatchWorld world(game, 4);
  Simulation& sim = world.simulation;
  ASSERT_TRUE(sim.start_match(0, ids({0})));
  ASSERT_TRUE(sim.start_match(1, ids({1})));
  // Slot 1 is closed again after its match started, so joining it is refused.
  sim.runtime.arenas[1].open = false;

  const std::vector<std::tuple<std::uint32_t, std::vector<PlayerId>, std::string>> refused{
      {5, ids({2}), "экземпляра 5 нет"},
      {0, ids({2, 3}), "в матче нет места"},            // open, one inside, max 2
      {1, ids({2}), "на этой арене уже идёт матч"},   // running and not open
  };
  sim.runtime.events.clear();
  for (const auto& [instance, players, text] : refused) {
    EXPECT_EQ(sim.start_match(instance, players).error(), text) << instance;
  }
  // Refusals queue no events.
  EXPECT_TRUE(sim.runtime.events.empty());

  // Joining an open match with room: the same id, no rebuild, no match start.
  EXPECT_EQ(sim.free_instance("поле", 1), 0U);
  // Joining returns the running match's id, 1.
  EXPECT_EQ(sim.start_match(0, ids({2})), 1U);
  EXPECT_EQ(sim.runtime.arenas[0].generation, 1U);
  EXPECT_TRUE(scoped_events_of<events::MatchStart>(sim).empty());
  EXPECT_EQ(world.scope(2), Scope::arena(0));

  sim.finish_match(Scope::arena(1), "конец");
  // Once finished, slot 1 is idle, so the refusal now comes from the count: 3 players against a
  // maximum of 2.
  EXPECT_EQ(sim.start_match(1, ids({0, 1, 3})).error(), "игроков 3, а арена вмещает 2");
}

TEST(Matches, ClosedArenaSendsBystandersInItsBoundsBackToTheirSpawn) {
  auto game = match_game(idle_launcher());
  game.arenas.at("поле").closed = true;
  MatchWorld world(game, 3);
  Simulation& sim = world.simulation;
  // The first slot sits at x = 100, so 103 is inside its bounds and 115 is not.
  sim.teleport(PlayerId{1}, {103, 1, 3});  // inside the first slot's bounds
  sim.teleport(PlayerId{2}, {115, 1, 3});  // outside them
  ASSERT_TRUE(sim.start_match(0, ids({0})));
  // The bystander inside is sent to the lobby's spawn_point(1); the one outside stays put.
  EXPECT_EQ(position_of(sim, PlayerId{1}), sim.runtime.lobby->spawn_point(1));
  EXPECT_EQ(position_of(sim, PlayerId{2}), (Vec3{115, 1, 3}));
  EXPECT_EQ(world.scope(1), Scope::lobby());
}

TEST(Matches, FinishSendsEveryoneBackWithTheReasonAndIdlesTheArena) {
  MatchWorld world(match_game(idle_launcher()), 2);
  Simulation& sim = world.simulation;
  ASSERT_TRUE(sim.start_match(0, ids({0, 1})));
  game::Area& arena = sim.runtime.arenas[0];
  // Phase, deadline and a timer are set by hand, so the end can be seen resetting all three.
  arena.phase = RoundPhase::Ended;
  arena.deadline = 99;
  ASSERT_TRUE(sim.set_timer_in(Scope::arena(0), "t", 60, std::nullopt));
  sim.runtime.events.clear();

  ASSERT_TRUE(sim.end_match(Scope::arena(0), "победа"));
  EXPECT_EQ(sim.players_in(Scope::lobby()), ids({0, 1}));
  // The reason reaches each player as carried_text.
  EXPECT_EQ(sim.player_info(PlayerId{0})->carried_text, "победа");
  EXPECT_EQ(arena.match_id, std::nullopt);
  EXPECT_EQ(arena.phase, RoundPhase::Playing);
  EXPECT_EQ(arena.deadline, std::nullopt);
  EXPECT_TRUE(arena.timers.empty());
  EXPECT_TRUE(sim.matches().empty());
  const auto end = scoped_events_of<events::MatchEnd>(sim);
  ASSERT_EQ(end.size(), 1U);
  EXPECT_EQ(end[0].first, Scope::lobby());
  EXPECT_EQ(end[0].second.match, 1U);
  EXPECT_EQ(end[0].second.arena, "поле");
  EXPECT_EQ(end[0].second.reason, "победа");
  // MatchEnd is the last event queued.
  EXPECT_EQ(event_names(sim).back(), "on_match_end");

  const std::vector<std::pair<Scope, std::string>> refused{
      {Scope::arena(0), "матч не идёт"},
      {Scope::lobby(), "матч не идёт"},
      {Scope::arena(7), "такой области нет"},
  };
  // An arena without a match, the lobby and a missing area are each refused.
  for (const auto& [scope, text] : refused) EXPECT_EQ(sim.end_match(scope, "x").error(), text);
}

TEST(Matches, SendToLobbyEndsAnEmptiedMatchWithPlayers) {
  MatchWorld world(match_game(idle_launcher()), 2);
  Simulation& sim = world.simulation;
  ASSERT_TRUE(sim.start_match(0, ids({0, 1})));
  sim.runtime.events.clear();
  ASSERT_TRUE(sim.send_to_lobby(PlayerId{0}));
  // The first player leaving does not end the match, and carries no text.
  EXPECT_TRUE(scoped_events_of<events::MatchEnd>(sim).empty());
  EXPECT_EQ(sim.player_info(PlayerId{0})->carried_text, std::nullopt);
  ASSERT_TRUE(sim.send_to_lobby(PlayerId{1}));
  const auto end = scoped_events_of<events::MatchEnd>(sim);
  ASSERT_EQ(end.size(), 1U);
  // When the last player leaves, the match ends with reason "players".
  EXPECT_EQ(end[0].second.reason, "players");
  EXPECT_EQ(sim.runtime.arenas[0].match_id, std::nullopt);

  EXPECT_EQ(sim.send_to_lobby(PlayerId{0}).error(), "игрок и так в лобби");
  // Player 9 has no game data, yet the text is still the lobby one.
  EXPECT_EQ(sim.send_to_lobby(PlayerId{9}).error(), "игрок и так в лобби");  // no game data
  sim.set_player_scope(PlayerId{1}, Scope::arena(9));
  // A scope naming a missing arena gives the no-such-player text.
  EXPECT_EQ(sim.send_to_lobby(PlayerId{1}).error(), "такого игрока нет");

  Simulation own = Simulation::from_world(match_game(idle_launcher()), "поле", 1, true);
  // In an own world, a player who was never added is refused the same way.
  EXPECT_EQ(own.send_to_lobby(PlayerId{3}).error(), "такого игрока нет");
}

TEST(Matches, SendToLobbyInAnOwnWorldRefusesAndChangesNothing) {
  Simulation own = Simulation::from_world(match_game(idle_launcher()), "поле", 1, true);
  own.add_player(PlayerId{0}, "игрок");
  const Scope scope = own.scope_of(PlayerId{0});
  ASSERT_FALSE(scope.is_lobby());
  const auto position = own.player_position(PlayerId{0});
  own.runtime.events.clear();

  EXPECT_EQ(own.send_to_lobby(PlayerId{0}).error(), "такого игрока нет");
  EXPECT_EQ(own.scope_of(PlayerId{0}), scope);
  EXPECT_EQ(own.player_position(PlayerId{0}), position);
  EXPECT_EQ(own.runtime.arenas.at(0).match_id, 1U) << "the world's only match goes on";
  EXPECT_TRUE(own.runtime.events.empty());
}

TEST(Matches, OwnWorldLaunchesAreRecordedAndTheirListStaysBounded) {
  MatchWorld world(match_game(idle_launcher()), 2);
  Simulation& sim = world.simulation;
  // Text carried from before is cleared by the launch.
  sim.runtime.players[PlayerId{0}].carried_text = "round";
  // Player 7 was never added, yet the launch lists it among the players.
  EXPECT_EQ(sim.launch_own_world("остров", ids({0, 7})), 1U);
  EXPECT_EQ(sim.player_info(PlayerId{0})->match_index, 1U);
  EXPECT_EQ(sim.player_info(PlayerId{0})->carried_text, std::nullopt);
  EXPECT_EQ(sim.player_info(PlayerId{1})->match_index, std::nullopt);
  const auto start = scoped_events_of<events::MatchStart>(sim).at(0);
  EXPECT_EQ(start.first, Scope::lobby());
  EXPECT_EQ(start.second.arena, "остров");
  EXPECT_EQ(start.second.players, ids({0, 7}));

  for (std::uint32_t n = 2; n <= 100; ++n) EXPECT_EQ(sim.launch_own_world("остров", ids({n})), n);
  const auto& launches = sim.runtime.own_world_launches;
  // Only the last kept_own_world_launches entries remain; the oldest are dropped first.
  ASSERT_EQ(launches.size(), game::kept_own_world_launches);
  EXPECT_EQ(launches.back().players, ids({100}));
  EXPECT_EQ(launches.front().players, ids({100 - game::kept_own_world_launches + 1}));
  // Own-world launches share the match id counter: after 100 launches the next arena match is 101.
  EXPECT_EQ(sim.start_match(0, ids({1})), 101U);
}

TEST(Matches, AnOwnWorldStartsItsMatchAtOnce) {
  Simulation own = Simulation::from_world(match_game(idle_launcher()), "поле", 1, true);
  EXPECT_EQ(own.runtime.arenas.at(0).match_id, 1U);
  EXPECT_EQ(own.runtime.arenas[0].generation, 1U);
  EXPECT_EQ(events_of<events::MatchStart>(own).size(), 1U);
  const Simulation mirror = Simulation::from_world(match_game(idle_launcher()), "поле", 0, false);
  // A mirror world (authoritative false) does not start the match.
  EXPECT_EQ(mirror.runtime.arenas.at(0).match_id, std::nullopt);
}

TEST(Matches, TheRoundPauseEndsAnArenaMatchWithRound) {
  auto game = match_game(idle_launcher());
  auto& arena = game.arenas.at("поле");
  arena.min_players = 2;
  arena.round = vexa_game::file::RoundDef{
      .countdown = 0.0F, .duration = std::nullopt, .score_limit = std::nullopt, .restart_after = 1.0F};
  MatchWorld world(game, 2);
  Simulation& sim = world.simulation;
  ASSERT_TRUE(sim.start_match(0, ids({0, 1})));
  world.step_at(10);  // countdown of 0 s: deadline 10
  world.step_at(11);
  EXPECT_EQ(sim.round_phase_in(Scope::arena(0)), RoundPhase::Playing);
  ASSERT_TRUE(sim.send_to_lobby(PlayerId{1}));
  sim.runtime.events.clear();
  world.step_at(12);
  // With one player left, below the minimum of 2, the round ends at the next step with reason
  // "players".
  EXPECT_EQ(events_of<events::RoundEnd>(sim).at(0).reason, "players");
  // The 1 s pause puts the deadline 60 ticks on: 12 + 60 = 72.
  EXPECT_EQ(sim.runtime.arenas[0].deadline, 72U);
  world.step_at(71);
  // At tick 71 the match still runs.
  EXPECT_EQ(sim.runtime.arenas[0].match_id, 1U);
  sim.runtime.events.clear();
  world.step_at(72);
  EXPECT_EQ(world.scope(0), Scope::lobby());
  // The round reason reaches the player as carried_text.
  EXPECT_EQ(sim.player_info(PlayerId{0})->carried_text, "round");
  EXPECT_EQ(events_of<events::MatchEnd>(sim).at(0).reason, "round");
  // The phase is reset to Playing once the match ends.
  EXPECT_EQ(sim.runtime.arenas[0].phase, RoundPhase::Playing);
  sim.runtime.events.clear();
  world.step_at(73);  // an idle arena is not visited by the round stage
  EXPECT_TRUE(events_of<events::RoundEnd>(sim).empty());
}

}  // namespace
}  // namespace vexa_sim
