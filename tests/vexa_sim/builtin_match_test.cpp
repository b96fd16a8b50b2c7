// The built-in game's way through a match, without scripts: two players in
// the lobby's launch zone go to the arena, play a round to its time limit and
// come back after the pause.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

// "tick scope event" for the events the path meets.
std::string describe(std::uint64_t tick, const game::ScopedEvent& scoped) {
  return std::to_string(tick) + (scoped.scope.is_lobby() ? " лобби " : " арена ") + game::describe(scoped.event);
}

TEST(BuiltinGame, LobbyLaunchZoneArenaRoundAndBack) {
  Simulation sim = Simulation::from_world(vexa_game::bundled(), std::nullopt, 1, true);
  sim.add_player(PlayerId{0}, "Игрок");
  sim.add_player(PlayerId{1}, "Гость");
  sim.runtime.events.clear();

  std::vector<std::string> seen;
  const auto run_to = [&](std::uint64_t last) {
    while (sim.tick < last) {
      // Player 1 strolls 30 ticks along +z across the zone, then both stand.
      vexa_core::world::PlayerInput stroll;
      if (sim.tick < 30) stroll.move = {0.0F, 1.0F};
      sim.set_input(PlayerId{1}, stroll);
      sim.step();
      for (const auto& scoped : sim.runtime.events) seen.push_back(describe(sim.tick, scoped));
      sim.runtime.events.clear();
    }
  };

  // Both stand in the zone from the first tick: after 1 s the 1 s countdown
  // starts, and at its end both go to the free instance, which counts down 3 s.
  run_to(302);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1 лобби on_enter 0 площадка",
                      "1 лобби on_enter 1 площадка",
                      "121 лобби on_player_leave 0 Игрок",
                      "121 арена on_player_join 0 Игрок",
                      "121 лобби on_player_leave 1 Гость",
                      "121 арена on_player_join 1 Гость",
                      "121 лобби on_match_start 1 поле 0,1",
                      "122 лобби on_leave 0 площадка",
                      "122 лобби on_leave 1 площадка",
                      "301 арена on_round_start",
                  }));
  EXPECT_EQ(sim.matches(),
            (std::vector<MatchInfo>{{1, "поле", vexa_core::world::RoundPhase::Playing, {PlayerId{0}, PlayerId{1}}}}));
  EXPECT_GT(sim.player_position(PlayerId{0})->y, -1.0F) << "standing on the arena floor";

  // 180 s of play end with "time"; 6 s later the match ends with "round" and
  // both are back in the lobby's zone, queued again.
  seen.clear();
  run_to(11463);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "11101 арена on_round_end time",
                      "11461 арена on_player_leave 0 Игрок",
                      "11461 лобби on_player_join 0 Игрок",
                      "11461 арена on_player_leave 1 Гость",
                      "11461 лобби on_player_join 1 Гость",
                      "11461 лобби on_match_end 1 поле round",
                      "11462 лобби on_enter 0 площадка",
                      "11462 лобби on_enter 1 площадка",
                  }));
  EXPECT_TRUE(sim.matches().empty());
  EXPECT_EQ(sim.player_info(PlayerId{1})->carried_text, "round");
  EXPECT_EQ(sim.players_in_zone("площадка"), (std::vector<PlayerId>{PlayerId{0}, PlayerId{1}}));
  EXPECT_EQ(sim.launchers().at(0).tick, 11522U);  // the next launch waits 1 s again
}

}  // namespace
}  // namespace vexa_sim
