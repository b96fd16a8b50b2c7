/*
 * Drives the round cycle of the lobby through Waiting, Countdown, Playing and Ended, and back to
 * Waiting with the round number raised. It also covers deadlines and their RoundEnd reasons: time,
 * players, score, or a script's own text. Lobby builds a small game with a chosen round section
 * and minimum player count, then jumps straight to chosen ticks. Deadlines are in ticks at 60 per
 * second: 3 s of countdown started at tick 100 ends at 280.
 */
#include <gtest/gtest.h>

#include "character_fixture.hpp"
#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::RoundPhase;
using namespace testing;
namespace events = game::events;

// Holds a simulation whose lobby runs the given round rules, with the given number of players
// already in it.
struct Lobby {
  Simulation simulation;

  Lobby(vexa_game::file::RoundDef round, std::uint32_t min_players, std::uint32_t players)
      : simulation(make(round, min_players)) {
    for (std::uint32_t id = 1; id <= players; ++id) simulation.add_player(PlayerId{id}, "игрок");
    // Adding players queues events; clearing them lets later checks see only what the steps
    // queued.
    simulation.runtime.events.clear();
  }
  static Simulation make(vexa_game::file::RoundDef round, std::uint32_t min_players) {
    auto game = testing::small_game();
    game.round = round;
    game.players.min = min_players;
    return Simulation::from_game(game, 1, true);
  }
  const game::Area& area() const { return *simulation.runtime.lobby; }
  // Steps the tick `t`, skipping the ticks before it.
  void step_at(std::uint64_t t) {
    // Setting the tick just below t makes the next step run as t, so the ticks in between are
    // never simulated and phases change only by comparing deadlines with the current tick.
    simulation.tick = t - 1;
    simulation.step();
  }
  // Moving a player to arena 0 takes them out of the lobby's count of players.
  void leave(std::uint32_t id) { simulation.set_player_scope(PlayerId{id}, Scope::arena(0)); }
};

vexa_game::file::RoundDef timed_round() {
  return {.countdown = 3.0F, .duration = 60.0F, .score_limit = std::nullopt, .restart_after = 5.0F};
}

TEST(Rounds, CountdownPlayTimeLimitAndLobbyRebuild) {
  Lobby lobby(timed_round(), 2, 2);
  EXPECT_EQ(lobby.simulation.round_in(Scope::lobby()), 1U);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Waiting);
  lobby.step_at(100);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Countdown);
  EXPECT_EQ(lobby.simulation.round_deadline(Scope::lobby()), 280U);  // 3 s = 180 ticks
  lobby.step_at(279);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Countdown);
  lobby.step_at(280);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Playing);
  // Playing lasts the 60 s duration: 280 + 3600 = 3880.
  EXPECT_EQ(lobby.area().deadline, 3880U);
  EXPECT_EQ(event_names(lobby.simulation), (std::vector<std::string_view>{"on_round_start"}));
  lobby.step_at(3879);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Playing);
  lobby.step_at(3880);
  EXPECT_EQ(lobby.simulation.round_phase_in(Scope::lobby()), RoundPhase::Ended);
  EXPECT_EQ(events_of<events::RoundEnd>(lobby.simulation).at(0).reason, "time");
  // 3880 + 300 = 4180; stepping that tick starts round 2 in Waiting.
  EXPECT_EQ(lobby.area().deadline, 4180U);  // restart after 5 s
  lobby.step_at(4180);
  EXPECT_EQ(lobby.simulation.round_in(Scope::lobby()), 2U);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Waiting);
}

TEST(Rounds, TooFewPlayersStopTheCountdownAndEndARound) {
  Lobby lobby({.countdown = 0.0F, .duration = std::nullopt, .score_limit = std::nullopt, .restart_after = 1.0F}, 2,
              2);
  lobby.step_at(10);
  // With a zero countdown the deadline is the tick the countdown began on.
  EXPECT_EQ(lobby.area().deadline, 10U);  // a countdown of 0 s starts playing on the next tick
  lobby.leave(2);
  lobby.step_at(11);
  // Dropping below the two-player minimum during the countdown goes back to Waiting and clears the
  // deadline.
  EXPECT_EQ(lobby.area().phase, RoundPhase::Waiting);
  EXPECT_EQ(lobby.area().deadline, std::nullopt);
  lobby.simulation.set_player_scope(PlayerId{2}, Scope::lobby());
  // Tick 12 starts the countdown again with the returned player, and tick 13 moves it to Playing.
  lobby.step_at(12);
  lobby.step_at(13);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Playing);
  EXPECT_EQ(lobby.area().deadline, std::nullopt);  // no duration
  lobby.leave(2);
  lobby.step_at(14);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Ended);
  // Ended at 14 with restart_after 1 s: 14 + 60 = 74.
  EXPECT_EQ(lobby.area().deadline, 74U);
  EXPECT_EQ(events_of<events::RoundEnd>(lobby.simulation).at(0).reason, "players");
}

TEST(Rounds, OnePlayerMinimumNeverEndsForLackOfPlayersButAScoreLimitDoes) {
  Lobby lobby({.countdown = 0.0F, .duration = std::nullopt, .score_limit = 5, .restart_after = 1.0F}, 1, 1);
  lobby.step_at(1);
  lobby.step_at(2);
  ASSERT_EQ(lobby.area().phase, RoundPhase::Playing);
  lobby.leave(1);
  lobby.step_at(3);
  // With a minimum of one, an empty lobby keeps playing.
  EXPECT_EQ(lobby.area().phase, RoundPhase::Playing);
  // A team score reaching score_limit 5 ends the round at the next step, with reason "score".
  lobby.simulation.set_team_score(Scope::lobby(), "синие", 5);
  lobby.step_at(4);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Ended);
  EXPECT_EQ(events_of<events::RoundEnd>(lobby.simulation).at(0).reason, "score");
}

TEST(Rounds, ScriptEndsARoundOnlyWhilePlaying) {
  Lobby lobby(timed_round(), 1, 1);
  auto& sim = lobby.simulation;
  // The three refusals come in this order: unknown area, area without a round section, then a
  // phase other than Playing.
  EXPECT_EQ(sim.end_round_in(Scope::arena(7), "x").error(), "такой области нет");
  EXPECT_EQ(sim.end_round_in(Scope::arena(0), "x").error(), "у этой области нет раздела round");
  EXPECT_EQ(sim.end_round_in(Scope::lobby(), "x").error(), "раунд не идёт, фаза waiting");
  lobby.step_at(1);
  EXPECT_EQ(sim.end_round_in(Scope::lobby(), "x").error(), "раунд не идёт, фаза countdown");
  // The countdown started at tick 1 ends at 1 + 180 = 181.
  lobby.step_at(181);
  ASSERT_EQ(lobby.area().phase, RoundPhase::Playing);
  ASSERT_TRUE(sim.end_round_in(Scope::lobby(), "победа"));
  EXPECT_EQ(lobby.area().deadline, 181U + 300U);  // from the last completed tick
  EXPECT_EQ(events_of<events::RoundEnd>(sim).at(0).reason, "победа");
  EXPECT_EQ(sim.end_round_in(Scope::lobby(), "x").error(), "раунд не идёт, фаза ended");
  // An unknown scope answers Playing and round 0 instead of failing.
  EXPECT_EQ(sim.round_phase_in(Scope::arena(7)), RoundPhase::Playing);
  EXPECT_EQ(sim.round_in(Scope::arena(7)), 0U);
  // restart_in skips the remaining ended time and starts the next round at once.
  sim.restart_in(Scope::lobby());
  EXPECT_EQ(sim.round_in(Scope::lobby()), 2U);
  EXPECT_EQ(lobby.area().phase, RoundPhase::Waiting);
}

}  // namespace
}  // namespace vexa_sim
