/*
 * Tests how Simulation handles health. damage, heal and set_health keep the value between zero and
 * the game's maximum. Bad numbers, unknown players and games without health are refused without
 * touching state or events. A change that reaches zero queues a death and then, in the same call,
 * a respawn that restores full health. Ward builds a two-player game with two spawn points and
 * clears the join events, so each test sees only the events it causes itself.
 */
#include <gtest/gtest.h>

#include "character_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
namespace events = game::events;

struct Ward {
  Simulation simulation;

  // Players 0 and 7 get the same name. The events are cleared only after both joins so that
  // event_names checks in the tests start empty.
  explicit Ward(bool health = true) : simulation(make(health)) {
    for (std::uint32_t id : {0U, 7U}) simulation.add_player(PlayerId{id}, "пациент");
    simulation.runtime.events.clear();
  }
  // When health is false, players.health stays as character_game leaves it. The refusal test
  // relies on this to reach the no-health error.
  static Simulation make(bool health) {
    auto game = character_game();
    if (health) game.players.health = 100.0F;
    // Two spawn points a couple of units apart on x let the respawn checks tell which point a
    // player was sent to.
    game.spawn_points = {{80, 2, 4}, {82, 2, 4}};
    return Simulation::from_game(game, 1, true);
  }
  // value() throws when the game has no health, so only call this on a Ward built with health;
  // first is the current value.
  float health(PlayerId player) const { return simulation.health_of(player).value().first; }
  // Writes the runtime field directly rather than through set_health, so nothing is clamped, no
  // event is queued and no death can follow.
  void set(PlayerId player, float value) { simulation.runtime.players.at(player).health = value; }
};

TEST(Health, DamageThatEmptiesHealthKillsAndRespawnsInOneCall) {
  Ward ward;
  Simulation& simulation = ward.simulation;
  const PlayerId player{7};
  // Moving the player off the spawn points first makes the final position check prove that the
  // respawn moved it.
  simulation.teleport(player, {0, 1, 0});
  ward.set(player, 30);
  // 30 − 50 would give −20. The health event reports 0 instead, and all three events come from
  // this single call.
  ASSERT_TRUE(simulation.damage(player, 50, "падение"));
  EXPECT_EQ(event_names(simulation), (std::vector<std::string_view>{"on_health", "on_died", "on_respawn"}));
  EXPECT_EQ(events_of<events::Health>(simulation).at(0).health, 0.0F);
  EXPECT_EQ(events_of<events::Health>(simulation).at(0).cause, "падение");
  EXPECT_EQ(events_of<events::Died>(simulation).at(0).cause, "падение");
  EXPECT_EQ(ward.health(player), 100.0F);
  // Player 7 of two spawn points takes point 7 mod 2 = 1.
  EXPECT_EQ(simulation.player_position(player), (Vec3{82, 2, 4}));
}

TEST(Health, DamageHealAndSetHealthTable) {
  enum class Op { Damage, Heal, Set };
  struct Case {
    const char* name;
    Op op;
    float value;
    float expected;
    bool died;
  };
  // Every case starts at 30 with a maximum of 100: damage 10 leaves 20 and heal 500 stops at 100.
  // set −20 clamps to 0 and kills, and the respawn refills to 100, so that case expects 100 while
  // its health event still shows 0.
  const Case cases[] = {
      {"damage 0 changes nothing", Op::Damage, 0, 30, false},
      {"damage -0 counts as 0", Op::Damage, -0.0F, 30, false},
      {"damage 10", Op::Damage, 10, 20, false},
      {"heal 500 stops at the maximum", Op::Heal, 500, 100, false},
      {"set -20 gives 0 and kills", Op::Set, -20, 100, true},
      {"set 1000 stops at the maximum", Op::Set, 1000, 100, false},
      {"set 55", Op::Set, 55, 55, false},
  };
  for (const Case& c : cases) {
    // A fresh Ward for each case stops deaths and queued events from one case leaking into the
    // next.
    Ward ward;
    Simulation& simulation = ward.simulation;
    ward.set(PlayerId{0}, 30);
    const Outcome outcome = c.op == Op::Damage ? simulation.damage(PlayerId{0}, c.value, "x")
                            : c.op == Op::Heal ? simulation.heal(PlayerId{0}, c.value, "x")
                                               : simulation.set_health(PlayerId{0}, c.value, "x");
    ASSERT_TRUE(outcome) << c.name;
    EXPECT_EQ(ward.health(PlayerId{0}), c.expected) << c.name;
    EXPECT_EQ(events_of<events::Died>(simulation).size(), c.died ? 1U : 0U) << c.name;
    EXPECT_EQ(events_of<events::Health>(simulation).at(0).health, c.died ? 0.0F : c.expected) << c.name;
  }
}

TEST(Health, RefusalsInTheirOrderChangeNothing) {
  Ward ward;
  Simulation& simulation = ward.simulation;
  ward.set(PlayerId{0}, 30);
  // Negative and NaN damage get the same refusal, and so do NaN and infinite healing. set_health
  // takes negatives (it clamps them) but refuses infinity with its own text.
  EXPECT_EQ(simulation.damage(PlayerId{0}, -5, "x").error(), "урон должен быть неотрицательным числом");
  EXPECT_EQ(simulation.damage(PlayerId{0}, NAN, "x").error(), "урон должен быть неотрицательным числом");
  EXPECT_EQ(simulation.heal(PlayerId{0}, NAN, "x").error(), "лечение должно быть неотрицательным числом");
  EXPECT_EQ(simulation.heal(PlayerId{0}, INFINITY, "x").error(), "лечение должно быть неотрицательным числом");
  EXPECT_EQ(simulation.set_health(PlayerId{0}, INFINITY, "x").error(), "здоровье должно быть числом");
  // Player 3 does not exist and the amount is NaN too, yet the missing-player text wins: the
  // player is checked before the number.
  EXPECT_EQ(simulation.damage(PlayerId{3}, NAN, "x").error(), "такого игрока нет");
  // None of the refusals above changed health or queued an event.
  EXPECT_EQ(ward.health(PlayerId{0}), 30.0F);
  EXPECT_TRUE(simulation.runtime.events.empty());

  Ward without(false);
  const char* no_health = "у игры нет здоровья: задайте players.health";
  // Here the missing player and NaN both lose to the no-health text, so the game's health setting
  // is checked before anything else.
  EXPECT_EQ(without.simulation.damage(PlayerId{3}, NAN, "x").error(), no_health);
  EXPECT_EQ(without.simulation.heal(PlayerId{0}, 1, "x").error(), no_health);
  EXPECT_EQ(without.simulation.set_health(PlayerId{0}, 1, "x").error(), no_health);
  EXPECT_FALSE(without.simulation.health_of(PlayerId{0}));
}

TEST(Health, KillAndRespawnGoToTheScriptSpawnAndRespawnQueuesNoDeath) {
  Ward ward;
  Simulation& simulation = ward.simulation;
  // A script-set spawn takes precedence over the game's spawn points on the next respawn.
  simulation.set_spawn(PlayerId{0}, Vec3{1, 5, 1});
  simulation.runtime.players.at(PlayerId{0}).liquid = NetId{1};
  ward.set(PlayerId{0}, 10);
  // A plain respawn queues no death, refills health and leaves the liquid field as it was.
  simulation.respawn(PlayerId{0});
  EXPECT_EQ(event_names(simulation), std::vector<std::string_view>{"on_respawn"});
  EXPECT_EQ(simulation.player_position(PlayerId{0}), (Vec3{1, 5, 1}));
  EXPECT_EQ(simulation.player_info(PlayerId{0})->liquid, NetId{1});  // respawn keeps it
  EXPECT_EQ(ward.health(PlayerId{0}), 100.0F);

  simulation.runtime.events.clear();
  // A kill queues a death and then a respawn, and, unlike a plain respawn, clears liquid.
  simulation.kill(PlayerId{0}, "лава");
  EXPECT_EQ(event_names(simulation), (std::vector<std::string_view>{"on_died", "on_respawn"}));
  EXPECT_FALSE(simulation.player_info(PlayerId{0})->liquid);
  // Player 0 without a spawn of its own goes to the first spawn point.
  simulation.set_spawn(PlayerId{0}, std::nullopt);
  simulation.kill(PlayerId{0}, "");
  EXPECT_EQ(simulation.player_position(PlayerId{0}), (Vec3{80, 2, 4}));

  simulation.runtime.events.clear();
  // Respawning an unknown player is ignored quietly: no error and no event.
  simulation.respawn(PlayerId{42});
  EXPECT_TRUE(simulation.runtime.events.empty());
}

}  // namespace
}  // namespace vexa_sim
