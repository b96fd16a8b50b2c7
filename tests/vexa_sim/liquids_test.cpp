/*
 * Tests how the simulation treats liquid volumes. medium_at measures how much of a body lies under
 * the highest liquid surface. The liquid stage of step tracks entering and leaving, breath,
 * drowning, killing and hurting liquids, and lift on dynamic objects. set_breath and the liquid
 * queries are also checked by name, volume and point. Each test builds a world from the character
 * fixture's game, places players or bodies by teleport, clears runtime.events before the step it
 * checks, and reads back events, breath and player info.
 */
#include <gtest/gtest.h>

#include "character_fixture.hpp"

namespace vexa_sim {
namespace {

using namespace testing;
namespace events = game::events;

// The walker capsule reaches 0.9 m above and below its centre.
constexpr float walker_reach = 0.9F;

TEST(MediumAt, CountsABodyWithinATenthOfAMetreAboveTheSurface) {
  const auto game = character_game();
  const Simulation simulation = Simulation::from_game(game, 1, true);
  const vexa_core::body::BodyParams walker;
  const NetId pool = id_of(simulation, "бассейн");  // top at y = 5

  // Lowest point 0.1 m above the surface: touching, but nothing under.
  const Medium touching = simulation.medium_at(walker, 1.0F, {-30, 5.1F + walker_reach, 0}, 1);
  // The liquid is reported even with nothing under, so a caller must read fraction, not the
  // presence of a liquid, to tell how deep the body is.
  ASSERT_TRUE(touching.liquid);
  EXPECT_FLOAT_EQ(touching.fraction, 0.0F);
  // 0.09 m under: 0.09 of the 1.8 m body is submerged.
  const Medium dipped = simulation.medium_at(walker, 1.0F, {-30, 4.91F + walker_reach, 0}, 1);
  ASSERT_TRUE(dipped.liquid);
  EXPECT_EQ(dipped.liquid->volume, pool);
  EXPECT_FLOAT_EQ(dipped.surface, 5.0F);
  // The fraction is the submerged depth over the full body height: the lowest point at 4.91 lies
  // 0.09 m under the 5.0 surface, and 0.09 / 1.8 = 0.05.
  EXPECT_NEAR(dipped.fraction, 0.09F / 1.8F, 1e-5F);
  // At scale 2 the body reaches 1.8 m down: its centre 1 m above the surface is in.
  EXPECT_NEAR(simulation.medium_at(walker, 2.0F, {-30, 6.0F, 0}, 1).fraction, 0.8F / 3.6F, 1e-5F);
  // Outside the volume's square, and above its reach.
  EXPECT_FALSE(simulation.medium_at(walker, 1.0F, {-24.9F, 3, 0}, 1).liquid);
  // A centre at 6.2 puts the lowest point at 5.3, 0.3 m above the surface and past the 0.1 m
  // margin, so no liquid is reported.
  EXPECT_FALSE(simulation.medium_at(walker, 1.0F, {-30, 6.2F, 0}, 1).liquid);
  // Away from every volume the surface reads as an infinity rather than a finite height, so a
  // comparison against it must not assume a real level.
  EXPECT_TRUE(std::isinf(simulation.medium_at(walker, 1.0F, {0, 1, 0}, 1).surface));
}

TEST(MediumAt, HighestSurfaceWinsAndEqualTopsKeepTheEarlierVolume) {
  auto game = character_game();
  // A box's top is its centre y plus half its size: 1 + 1 = 2, 1.5 + 1.5 = 3 and 2 + 1 = 3.
  game.objects.push_back(liquid("нижняя", 20, {60, 1, 0}, {4, 2, 4}, water_params()));    // top 2
  game.objects.push_back(liquid("верхняя", 21, {60, 1.5F, 0}, {4, 3, 4}, water_params()));  // top 3
  game.objects.push_back(liquid("та же", 22, {60, 2, 0}, {4, 2, 4}, water_params()));       // top 3 too
  const Simulation simulation = Simulation::from_game(game, 1, true);
  // The point (60, 1.5, 0) lies inside all three volumes; of the two with top 3, the result is the
  // one pushed first, so ties follow the order of game.objects.
  const Medium medium = simulation.medium_at({}, 1.0F, {60, 1.5F, 0}, 1);
  ASSERT_TRUE(medium.liquid);
  EXPECT_EQ(medium.liquid->volume, id_of(simulation, "верхняя"));
  EXPECT_FLOAT_EQ(medium.surface, 3.0F);
}

TEST(LiquidStage, BreathDrainsFullyUnderDrownsEverySecondAndRefillsNearTheSurface) {
  const auto game = character_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  const PlayerId player{0};
  simulation.add_player(player, "пловец");
  simulation.teleport(player, pool_floor);
  // Clearing after the teleport leaves only what the next step queues.
  simulation.runtime.events.clear();

  simulation.step();
  EXPECT_EQ(simulation.liquid_of(player), "бассейн");
  EXPECT_EQ(event_names(simulation), std::vector<std::string_view>{"on_enter_liquid"});
  EXPECT_EQ(events_of<events::EnterLiquid>(simulation)[0].volume, "бассейн");
  // Entering sets the breath to the liquid's 10 s; the first tick under drains 1/60 s.
  ASSERT_TRUE(simulation.breath_of(player));
  EXPECT_NEAR(simulation.breath_of(player)->first, 10.0F - 1.0F / 60.0F, 1e-4F);
  // The pair holds the breath left first and the allowance second.
  EXPECT_FLOAT_EQ(simulation.breath_of(player)->second, 10.0F);

  std::vector<std::uint64_t> drowned_at;
  // 700 ticks cover the 600 ticks of breath plus more than one further second, so exactly two
  // drownings fit.
  for (int n = 0; n < 700; ++n) {
    simulation.runtime.events.clear();
    simulation.step();
    if (!events_of<events::Drowning>(simulation).empty()) drowned_at.push_back(simulation.tick);
  }
  // 10 s of breath last 600 ticks; then one drowning a second.
  ASSERT_EQ(drowned_at.size(), 2U);
  EXPECT_GE(drowned_at[0], 600U);
  // The first drowning may land a tick or two after tick 600, counted from the entry tick.
  EXPECT_LE(drowned_at[0], 602U);
  EXPECT_EQ(drowned_at[1], drowned_at[0] + 60);
  EXPECT_FLOAT_EQ(simulation.breath_of(player)->first, 0.0F);

  // On the ledge only 0.54 of the body is under: breath returns 2 s a second.
  simulation.teleport(player, pool_ledge);
  simulation.runtime.events.clear();
  // 30 ticks at 2 s a second give back 1 s, so the breath climbs from 0 to 1.
  for (int n = 0; n < 30; ++n) simulation.step();
  EXPECT_TRUE(event_names(simulation).empty());  // the same volume: no leave, no enter
  EXPECT_NEAR(simulation.breath_of(player)->first, 1.0F, 1e-4F);
  // 400 more ticks would add over 13 s; the breath stops at the 10 s allowance.
  for (int n = 0; n < 400; ++n) simulation.step();
  EXPECT_FLOAT_EQ(simulation.breath_of(player)->first, 10.0F);  // never above the allowance

  // Out of the water the breath is not limited.
  simulation.teleport(player, {0, 1, 0});
  simulation.runtime.events.clear();
  simulation.step();
  EXPECT_EQ(events_of<events::LeaveLiquid>(simulation).at(0).volume, "бассейн");
  EXPECT_FALSE(simulation.liquid_of(player));
  EXPECT_FALSE(simulation.breath_of(player));
  // Out of the liquid the stored breath is no longer held at the allowance: the one tick out added
  // 2 × 1/60 = 1/30 s on top of the 10 s.
  EXPECT_NEAR(simulation.player_info(player)->breath, 10.0F + 1.0F / 30.0F, 1e-4F);
}

TEST(LiquidStage, BreathLimitOfZeroMeansUnlimited) {
  const auto game = character_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  const PlayerId player{0};
  simulation.add_player(player, "пловец");
  // A zero limit turns breath off: in the pool breath_of stays empty and no drowning is queued
  // over 700 ticks, more than the 600 a 10 s breath would last.
  simulation.set_breath(player, 0.0F);
  simulation.teleport(player, pool_floor);
  for (int n = 0; n < 700; ++n) simulation.step();
  EXPECT_EQ(simulation.liquid_of(player), "бассейн");
  EXPECT_FALSE(simulation.breath_of(player));
  EXPECT_TRUE(events_of<events::Drowning>(simulation).empty());
}

TEST(SetBreath, LimitsTheBreathLeftButLeavesAtLeastHalfTheLimit) {
  Simulation simulation = Simulation::empty();
  const PlayerId player{0};
  simulation.add_player(player, "a");
  struct Case {
    float left;
    std::optional<float> limit;
    float expected;
  };
  // Each case is left, limit, expected: 5 under a limit of 20 is raised to half the limit, 10; a
  // limit of 4 cuts 5 down to 4; no limit keeps 5; 12 is already above half of 20 and stays.
  for (const Case& c : {Case{5, 20.0F, 10}, Case{5, 4.0F, 4}, Case{5, std::nullopt, 5}, Case{12, 20.0F, 12}}) {
    simulation.runtime.players.at(player).breath = c.left;
    simulation.set_breath(player, c.limit);
    EXPECT_FLOAT_EQ(simulation.player_info(player)->breath, c.expected) << c.left;
    // The limit is stored as given, nullopt included.
    EXPECT_EQ(simulation.player_info(player)->breath_limit, c.limit);
  }
  simulation.set_breath(PlayerId{9}, 3.0F);  // no such player: nothing happens
  EXPECT_FALSE(simulation.player_info(PlayerId{9}));
}

TEST(LiquidStage, AKillingLiquidAroundASpawnPointKillsOnEveryTick) {
  auto game = character_game();
  // The spawn point lies inside the lava volume, so each respawn puts the player back in it.
  game.spawn_points = {{-30, 0.92F, 30}};  // in the lava
  Simulation simulation = Simulation::from_game(game, 1, true);
  const PlayerId player{0};
  simulation.add_player(player, "a");
  for (int n = 0; n < 3; ++n) {
    simulation.runtime.events.clear();
    simulation.step();
    // Within one step the player enters, dies and respawns, so the same three events repeat every
    // tick.
    EXPECT_EQ(event_names(simulation),
              (std::vector<std::string_view>{"on_enter_liquid", "on_died", "on_respawn"}));
    // The death cause is the name of the killing volume.
    EXPECT_EQ(events_of<events::Died>(simulation).at(0).cause, "лава");
    EXPECT_FALSE(simulation.player_info(player)->liquid);  // death clears it
  }
}

TEST(LiquidStage, AHurtingLiquidDamagesOnceASecondOnlyWhenTheGameHasHealth) {
  for (const bool with_health : {true, false}) {
    auto game = character_game();
    // Health is optional: without it the hurt event still fires, no health event follows and
    // health reads 0.
    if (with_health) game.players.health = 100.0F;
    Simulation simulation = Simulation::from_game(game, 1, true);
    const PlayerId player{0};
    simulation.add_player(player, "a");
    simulation.teleport(player, {-30, 0.92F, -30});
    simulation.runtime.events.clear();
    simulation.step();
    if (with_health) {
      // Enter at once, hurt after the player is done, the damage in its own stage.
      EXPECT_EQ(event_names(simulation),
                (std::vector<std::string_view>{"on_enter_liquid", "on_hurt", "on_health"}));
      EXPECT_EQ(events_of<events::Hurt>(simulation).at(0).source, "кислота");
      // One hurt costs 10 of the 100 health.
      EXPECT_FLOAT_EQ(events_of<events::Health>(simulation).at(0).health, 90.0F);
      EXPECT_EQ(events_of<events::Health>(simulation).at(0).cause, "кислота");
    } else {
      EXPECT_EQ(event_names(simulation), (std::vector<std::string_view>{"on_enter_liquid", "on_hurt"}));
    }
    for (int n = 0; n < 60; ++n) simulation.step();
    // 60 more steps bring exactly one more hurt, a second after the first, leaving 80 when health
    // is on.
    EXPECT_EQ(events_of<events::Hurt>(simulation).size(), 2U);
    EXPECT_FLOAT_EQ(simulation.player_info(player)->health, with_health ? 80.0F : 0.0F);
  }
}

TEST(FloatingBodies, ADynamicBoxRisesInWaterOnlyInAnAuthoritativeWorld) {
  auto game = character_game();
  // The barrel starts with its centre at y = 1.5, under the pool's surface at 5, so it gets lift
  // from the first step.
  game.objects.push_back(object("бочка", 30, {-32, 1.5F, 3}, {1, 1, 1}, BodyDef::dynamic));
  for (const bool authoritative : {true, false}) {
    Simulation simulation = Simulation::from_game(game, 1, authoritative);
    const std::size_t barrel = index_of(simulation, "бочка");
    // One second of steps at 60 ticks a second.
    for (int n = 0; n < 60; ++n) simulation.step();
    const float y = simulation.live_position(barrel).y;
    if (authoritative) {
      EXPECT_GT(y, 2.5F);  // twice its weight in lift while under
    } else {
      EXPECT_FLOAT_EQ(y, 1.5F);  // a mirror takes the pose from its server
    }
  }
}

TEST(LiquidQueries, NameVolumeAndPoint) {
  const auto game = character_game();
  Simulation simulation = Simulation::from_game(game, 1, true);
  const NetId acid = id_of(simulation, "кислота");
  // liquid_of_object returns the liquid data of a volume and nullptr for an object that is not a
  // liquid, such as the floor.
  ASSERT_NE(simulation.liquid_of_object(acid), nullptr);
  EXPECT_EQ(simulation.liquid_of_object(acid)->harm, Harm::Hurt);
  EXPECT_EQ(simulation.liquid_of_object(id_of(simulation, "пол")), nullptr);
  // Point queries test a point against the volumes: y = 0.5 is inside the lava, y = 1.5 is above
  // it.
  ASSERT_NE(simulation.liquid_at_point({-30, 0.5F, 30}), nullptr);
  EXPECT_EQ(simulation.liquid_at_point({-30, 0.5F, 30})->harm, Harm::Kill);
  EXPECT_EQ(simulation.liquid_at_point({-30, 1.5F, 30}), nullptr);
  // An unknown player has no liquid.
  EXPECT_FALSE(simulation.liquid_of(PlayerId{4}));
}

}  // namespace
}  // namespace vexa_sim
