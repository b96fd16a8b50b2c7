/*
 * Exercises an authoritative simulation's per-area state map, timers, teams and scores, checking
 * the refusal text each limit gives, that key lengths count characters, and that entries and
 * timers are capped per area.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sim_fixture.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::Scalar;

// With a two-byte letter such as "я", 32 repeats are 64 bytes yet still pass, so key limits count
// characters.
std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int n = 0; n < times; ++n) text += piece;
  return text;
}

// Turns an Outcome into "ok" or its error text, so one EXPECT_EQ shows which refusal came back.
std::string refusal(const Outcome& outcome) { return outcome ? std::string("ok") : outcome.error(); }

class AreaState : public ::testing::Test {
 protected:
  vexa_game::validate::Game game = testing::small_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
};

TEST_F(AreaState, StateKeysValuesAndLimits) {
  const Scope lobby = Scope::lobby();
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, repeat("я", 32), Scalar::number(1))), "ok");
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, repeat("я", 33), Scalar::number(1))),
            "ключ состояния должен быть непустым и не длиннее 32 знаков");
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, "", Scalar::number(1))),
            "ключ состояния должен быть непустым и не длиннее 32 знаков");
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, "x", Scalar::number(std::numeric_limits<double>::quiet_NaN()))),
            "число должно быть конечным");
  EXPECT_EQ(refusal(simulation.set_state_in(Scope::arena(5), "x", Scalar::boolean(true))), "такой области нет");
  // Clearing a key that was never set still succeeds.
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, "нет такого", std::nullopt)), "ok");

  // Text longer than 200 characters is cut to 200 rather than refused.
  ASSERT_TRUE(simulation.set_state_in(lobby, "текст", Scalar::text(repeat("ж", 250))));
  EXPECT_EQ(simulation.state_of(lobby).at("текст"), Scalar::text(repeat("ж", 200)));

  // With the 32-letter key and "текст" already stored, 30 more keys make 32 entries, the cap.
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(simulation.set_state_in(lobby, "k" + std::to_string(n), Scalar::number(n)));
  EXPECT_EQ(simulation.state_of(lobby).size(), 32U);
  // Overwriting an existing key at the cap is allowed; only a new key is refused.
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, "k0", Scalar::boolean(false))), "ok");
  EXPECT_EQ(refusal(simulation.set_state_in(lobby, "лишний", Scalar::boolean(false))),
            "в состоянии игры уже 32 записей, больше нельзя");
  EXPECT_TRUE(simulation.state_of(Scope::arena(9)).empty());
}

TEST_F(AreaState, TimerNamesAndLimits) {
  // The 33-character name is refused before the missing arena 9 is noticed.
  EXPECT_EQ(refusal(simulation.set_timer_in(Scope::arena(9), repeat("t", 33), 1, std::nullopt)),
            "имя таймера должно быть непустым и не длиннее 32 знаков");
  EXPECT_EQ(refusal(simulation.set_timer_in(Scope::arena(9), "t", 1, std::nullopt)), "такой области нет");
  for (int n = 0; n < 32; ++n) ASSERT_TRUE(simulation.set_timer_in(Scope::lobby(), std::to_string(n), 5, std::nullopt));
  EXPECT_EQ(refusal(simulation.set_timer_in(Scope::lobby(), "ещё", 5, std::nullopt)), "таймеров уже 32, больше нельзя");
  // Setting an existing timer re-arms it.
  ASSERT_TRUE(simulation.set_timer_in(Scope::lobby(), "0", 40, std::nullopt));
  EXPECT_EQ(simulation.runtime.lobby->timers.at("0").due, 40U);
  // Clearing an unknown timer is ignored, so only one of the 32 goes.
  simulation.clear_timer_in(Scope::lobby(), "0");
  simulation.clear_timer_in(Scope::lobby(), "нет");
  EXPECT_EQ(simulation.runtime.lobby->timers.size(), 31U);
}

TEST_F(AreaState, TeamsAndScores) {
  simulation.add_player(PlayerId{1}, "a");
  // The lobby has teams 0 and 1, so 2 is out of range.
  EXPECT_EQ(refusal(simulation.set_team(PlayerId{1}, 2)), "такой команды нет");
  EXPECT_EQ(refusal(simulation.set_team(PlayerId{8}, 0)), "такого игрока нет");
  ASSERT_TRUE(simulation.set_team(PlayerId{1}, 1));
  const auto* primitive =
      simulation.world.entities.get<vexa_core::world::Primitive>(simulation.players.at(PlayerId{1}).character);
  EXPECT_EQ(primitive->color, (vexa_core::Rgb{0, 0, 1}));
  // Leaving the team keeps the last team colour on the character.
  ASSERT_TRUE(simulation.set_team(PlayerId{1}, std::nullopt));
  EXPECT_EQ(primitive->color, (vexa_core::Rgb{0, 0, 1}));
  // The arena has the same two teams here; an arena that does not exist has none.
  simulation.set_player_scope(PlayerId{1}, Scope::arena(4));
  EXPECT_EQ(refusal(simulation.set_team(PlayerId{1}, 0)), "такой команды нет");

  // A team name the lobby lacks is ignored; "синие" is team 1.
  simulation.set_team_score(Scope::lobby(), "синие", 12);
  simulation.set_team_score(Scope::lobby(), "зелёные", 99);
  const auto teams = simulation.teams_in(Scope::lobby());
  EXPECT_EQ(teams[0].score, 0);
  EXPECT_EQ(teams[1].score, 12);

  simulation.set_score(PlayerId{1}, std::numeric_limits<std::int32_t>::max());
  // Scores wrap: max plus 1 gives min, and min minus 1 gives max again.
  simulation.add_score(PlayerId{1}, 1);
  EXPECT_EQ(simulation.runtime.players.at(PlayerId{1}).score, std::numeric_limits<std::int32_t>::min());
  simulation.add_score(PlayerId{1}, -1);
  EXPECT_EQ(simulation.runtime.players.at(PlayerId{1}).score, std::numeric_limits<std::int32_t>::max());
  simulation.add_score(PlayerId{42}, 5);  // unknown players are ignored
}

}  // namespace
}  // namespace vexa_sim
