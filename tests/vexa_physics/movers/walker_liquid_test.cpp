// The walker in liquids: when it starts and stops swimming, wading, settling at
// its swimming depth, diving, swimming up and leaping out. The swimming depth is
// 0.1 of the body's height (1.8 m for the plain walker) below the surface, and
// vertical swim speeds close 1/6 of their gap to the goal each tick.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mover_world.hpp"
#include "vexa_physics/movers/walker.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
// Height of walker_body(). The swimming depth is 0.1 of this, 0.18 m below the surface.
constexpr float walker_height = 1.8F;

// Builds a liquid where swimming is always allowed; the last argument can turn diving off.
LiquidParams water(float buoyancy = 1.0F, float drag = 1.0F, float swim_speed = 3.0F, bool dive = true) {
  LiquidParams params;
  params.buoyancy = buoyancy;
  params.drag = drag;
  params.swim_speed = swim_speed;
  params.swim = true;
  params.dive = dive;
  return params;
}

// The gap left after n ticks of closing 1/6 of it.
float remaining_share(int ticks) { return std::pow(5.0F / 6.0F, static_cast<float>(ticks)); }

// One threshold row: was_swimming is the state before the tick, fraction is the pinned immersion,
// and an empty swim_trait applies no trait override.
struct ThresholdCase {
  std::string name;
  bool was_swimming;
  float fraction;
  bool liquid_allows = true;
  std::optional<bool> swim_trait{};
  bool body_swims = true;
  bool expected;
};

class SwimmingStarts : public testing::TestWithParam<ThresholdCase> {};

TEST_P(SwimmingStarts, AtSixTenthsAndStopsOnlyBelowFortyFiveHundredths) {
  const ThresholdCase& row = GetParam();
  BodyParams body = walker_body();
  body.swims = row.body_swims;
  // The body floats at 5 m with no floor. The pinned medium sets the immersion directly, whatever
  // the body's position.
  MoverWorld rig(body, {0.0F, 5.0F, 0.0F});
  LiquidParams liquid = water();
  liquid.swim = row.liquid_allows;
  rig.pinned_medium = fixed_medium(5.5F, row.fraction, liquid);
  rig.traits.swim = row.swim_trait;
  // The preset state matters because the start and stop thresholds differ: a fraction of 0.5 would
  // keep a swimmer swimming but not start a wader.
  rig.state.swimming = row.was_swimming;
  rig.tick();
  EXPECT_EQ(rig.state.swimming, row.expected);
  // The mover reports the pinned fraction unchanged as the body's immersion.
  EXPECT_FLOAT_EQ(rig.state.immersion, row.fraction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwimmingStarts,
    testing::Values(
        ThresholdCase{.name = "starts_at_six_tenths", .was_swimming = false, .fraction = 0.6F, .expected = true},
        ThresholdCase{
            .name = "wades_just_below_six_tenths", .was_swimming = false, .fraction = 0.59F, .expected = false},
        ThresholdCase{.name = "keeps_swimming_at_forty_five_hundredths",
                      .was_swimming = true,
                      .fraction = 0.45F,
                      .expected = true},
        ThresholdCase{
            .name = "stops_below_forty_five_hundredths", .was_swimming = true, .fraction = 0.44F, .expected = false},
        ThresholdCase{.name = "liquid_forbids_swimming",
                      .was_swimming = false,
                      .fraction = 1.0F,
                      .liquid_allows = false,
                      .expected = false},
        ThresholdCase{.name = "trait_allows_where_liquid_forbids",
                      .was_swimming = false,
                      .fraction = 1.0F,
                      .liquid_allows = false,
                      .swim_trait = true,
                      .expected = true},
        ThresholdCase{.name = "trait_forbids_where_liquid_allows",
                      .was_swimming = false,
                      .fraction = 1.0F,
                      .swim_trait = false,
                      .expected = false},
        ThresholdCase{.name = "body_without_the_swim_flag",
                      .was_swimming = false,
                      .fraction = 1.0F,
                      .body_swims = false,
                      .expected = false}),
    [](const auto& info) { return info.param.name; });

struct WadeCase {
  std::string name;
  float fraction;
  float drag;
  float expected_speed;
};

class Wading : public testing::TestWithParam<WadeCase> {};

TEST_P(Wading, SlowsTheWalkerByOneOverDragTimesDepthPlusOne) {
  const WadeCase& row = GetParam();
  MoverWorld rig(walker_body());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  // Immersion stays below 0.6 in every row, so the walker keeps wading on the floor.
  rig.pinned_medium = fixed_medium(1.0F, row.fraction, water(1.0F, row.drag));
  rig.run(30, moving(1.0F, 0.0F));
  // Thirty ticks are half a second, so the distance covered is half the speed.
  EXPECT_NEAR(rig.state.position.x, row.expected_speed * 0.5F, 1e-3F);
  EXPECT_FALSE(rig.state.swimming);
  EXPECT_TRUE(rig.state.grounded);
}

INSTANTIATE_TEST_SUITE_P(Cases, Wading,
                         testing::Values(WadeCase{"no_drag", 0.5F, 0.0F, 6.0F},
                                         WadeCase{"drag_two_half_deep", 0.5F, 2.0F, 3.0F},
                                         WadeCase{"drag_four_quarter_deep", 0.25F, 4.0F, 3.0F},
                                         WadeCase{"drag_twenty_just_below_swimming", 0.55F, 20.0F, 6.0F / 12.0F}),
                         [](const auto& info) { return info.param.name; });

TEST(WadingJump, JumpsAtThreeQuartersAndFeelsTheLiquidsGravity) {
  MoverWorld rig(walker_body());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.pinned_medium = fixed_medium(0.9F, 0.5F, water(1.0F, 2.0F));
  rig.tick(jumping());
  // (1 - 0.5·0.5)·7, less 20/60 of gravity of which buoyancy 1 at half depth
  // carries 0.4, then damped by 0.5·2/60.
  const float expected = (0.75F * 7.0F - (1.0F / 3.0F) * (1.0F - 0.8F * 0.5F)) * (1.0F - 1.0F / 60.0F);
  EXPECT_NEAR(rig.state.vertical_speed, expected, 1e-5F);
}

// A pool 5 m deep whose surface is at y = 0, on a floor.
MoverWorld& fill_pool(MoverWorld& rig, const LiquidParams& liquid) {
  rig.add_floor(-5.0F);
  rig.liquid = LiquidVolume{{0.0F, -2.5F, 0.0F}, {40.0F, 5.0F, 40.0F}, liquid};
  return rig;
}

// scale multiplies the body size, so the target depth becomes 0.18·scale.
struct SettleCase {
  std::string name;
  float start_y;
  bool start_swimming;
  LiquidParams liquid;
  PlayerInput input;
  float scale = 1.0F;
};

class SwimmerSettles : public testing::TestWithParam<SettleCase> {};

TEST_P(SwimmerSettles, ComesToRestAtTheSwimmingDepthAndStaysInTheWater) {
  const SettleCase& row = GetParam();
  MoverWorld rig(walker_body(), {0.0F, row.start_y, 0.0F});
  rig.set_scale(row.scale);
  fill_pool(rig, row.liquid);
  rig.state.swimming = row.start_swimming;
  // For example, scale 2 gives a target of -0.36 m.
  const float target = 0.0F - 0.1F * walker_height * row.scale;

  int ticks = 0;
  // Phase one: fall or sink until swimming starts, within two seconds.
  while (!rig.state.swimming && ticks < 120) {
    rig.tick(row.input);
    ++ticks;
  }
  ASSERT_TRUE(rig.state.swimming) << "never started to swim";
  // Once swimming it must never bob out of the water again.
  for (int i = 0; i < 600; ++i) {
    rig.tick(row.input);
    ASSERT_TRUE(rig.state.swimming) << "left the water after " << i << " ticks";
  }
  // The final height must be within 1 cm of the depth with vertical speed near zero, meaning the
  // body has settled rather than passing through.
  EXPECT_NEAR(rig.state.position.y, target, 0.01F);
  EXPECT_NEAR(rig.state.vertical_speed, 0.0F, 0.01F);
  EXPECT_FALSE(rig.state.grounded);
}

// The rows cover entries from above, a release at -3 m with diving off (so the body must rise),
// down pressed with diving off, weak and strong buoyancy, a start just above the depth, and a
// doubled body.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwimmerSettles,
    testing::Values(SettleCase{"dropped_from_above", 1.5F, false, water(), {}},
                    SettleCase{"jumped_in_from_high_up", 4.0F, false, water(), {}},
                    SettleCase{"released_deep_without_diving", -3.0F, true, water(1.0F, 1.0F, 3.0F, false), {}},
                    SettleCase{"down_pressed_without_diving", -0.18F, true, water(1.0F, 1.0F, 3.0F, false),
                               descending()},
                    SettleCase{"weak_buoyancy", 1.5F, false, water(0.2F, 1.0F, 3.0F), {}},
                    SettleCase{"strong_buoyancy_slow_swimmer", 1.5F, false, water(2.0F, 1.0F, 1.0F), {}},
                    SettleCase{"released_just_above_the_depth_going_up", -0.1F, true, water(), {}},
                    SettleCase{"double_size_swimmer_floats_twice_as_deep", 2.5F, false, water(), {}, 2.0F}),
    [](const auto& info) { return info.param.name; });

// The mover itself treats a non-finite speed trait as 1, whoever calls it: a
// NaN would leave the depth clamp without a valid range.
TEST(SwimmerTraits, NonFiniteSpeedTraitCountsAsOneInTheMoverItself) {
  // Starts at -1 m, well below the 0.18 m depth, and already swimming.
  MoverWorld rig(walker_body(), {0.0F, -1.0F, 0.0F});
  fill_pool(rig, water());
  rig.state.swimming = true;
  // The context is built by hand so the NaN traits reach walker::step without step_body's own
  // cleaning.
  MoverContext context;
  context.body = rig.body;
  context.params = rig.params;
  context.shape = bodies::shape_of(rig.params, 1.0F);
  context.traits.speed = not_a_number;
  context.traits.jump = not_a_number;
  // Ten seconds of stepping, with the medium read again each tick as the body rises.
  for (int i = 0; i < 600; ++i) {
    context.medium = rig.medium();
    bodies::walker::step(rig.world, rig.state, context);
    rig.world.step();
  }
  EXPECT_NEAR(rig.state.position.y, -0.1F * walker_height, 0.01F);
  // Leaping out with a NaN jump trait leaps as with 1.
  context.input.jump = true;
  context.medium = rig.medium();
  bodies::walker::step(rig.world, rig.state, context);
  // Exactly 7: the leap sets the vertical speed outright, and no world step follows to change it.
  EXPECT_EQ(rig.state.vertical_speed, 7.0F);
}

struct VerticalSwimCase {
  std::string name;
  PlayerInput input;
  float start_y;
  bool dive;
  int ticks;
  float expected_goal;  // the vertical speed approached, m/s
};

class SwimmingVertically : public testing::TestWithParam<VerticalSwimCase> {};

TEST_P(SwimmingVertically, ClosesASixthOfTheGapToItsGoalEachTick) {
  const VerticalSwimCase& row = GetParam();
  MoverWorld rig(walker_body(), {0.0F, row.start_y, 0.0F});
  fill_pool(rig, water(1.0F, 1.0F, 3.0F, row.dive));
  rig.state.swimming = true;
  rig.run(row.ticks, row.input);
  // From rest, n ticks of closing a sixth reach goal·(1 - (5/6)^n). 30 ticks of diving give ≈
  // -2.987 m/s, and 20 ticks of rising give ≈ 2.922 m/s.
  EXPECT_NEAR(rig.state.vertical_speed, row.expected_goal * (1.0F - remaining_share(row.ticks)), 1e-3F);
  EXPECT_TRUE(rig.state.swimming);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwimmingVertically,
    testing::Values(VerticalSwimCase{"dives_at_the_swim_speed", descending(), -0.18F, true, 30, -3.0F},
                    VerticalSwimCase{"swims_up_when_submerged", jumping(), -3.5F, true, 20, 3.0F},
                    VerticalSwimCase{"swims_up_from_deep_even_without_diving", jumping(), -3.5F, false, 20, 3.0F}),
    [](const auto& info) { return info.param.name; });

TEST(Diving, AnIdleDiverRisesAtThreeTenthsOfTheSwimSpeed) {
  MoverWorld rig(walker_body(), {0.0F, 5.0F, 0.0F});
  // The surface is 20 m above and immersion is 1, so the diver is fully submerged and nowhere near
  // the surface.
  rig.pinned_medium = fixed_medium(20.0F, 1.0F, water());
  rig.state.swimming = true;
  rig.run(40);
  // Goal 0.3·3 = 0.9 m/s. After 40 ticks, (5/6)^40 ≈ 0.0007 of the gap remains, giving ≈ 0.899
  // m/s.
  EXPECT_NEAR(rig.state.vertical_speed, 0.3F * 3.0F * (1.0F - remaining_share(40)), 1e-4F);
}

TEST(Diving, SwimsAlongTheViewWhenSubmerged) {
  MoverWorld rig(walker_body(), {0.0F, 5.0F, 0.0F});
  rig.pinned_medium = fixed_medium(20.0F, 1.0F, water());
  rig.state.swimming = true;
  PlayerInput input = moving(1.0F, 0.0F);
  // Pitch 0.5 rad tilts the swim direction upward.
  input.pitch = 0.5F;
  rig.tick(input);
  // The horizontal speed 3·cos 0.5 ≈ 2.633 m/s takes full effect in this tick (≈ 0.0439 m). The
  // vertical part, 3·sin 0.5 ≈ 1.438 m/s, closes by only a sixth, to ≈ 0.240 m/s.
  EXPECT_NEAR(rig.state.position.x, 3.0F * std::cos(0.5F) / 60.0F, 1e-5F);
  EXPECT_NEAR(rig.state.vertical_speed, 3.0F * std::sin(0.5F) / 6.0F, 1e-5F);
}

struct SurfaceCase {
  std::string name;
  BodyParams body;
  float jump_trait;
  float speed_trait;
  float expected_leap;
  float expected_swim_speed;
};

class AtTheSurface : public testing::TestWithParam<SurfaceCase> {};

TEST_P(AtTheSurface, LeapsWithSevenTimesTheJumpTraitAndSwimsAtTheLiquidsSpeed) {
  const SurfaceCase& row = GetParam();
  MoverWorld rig(row.body, {0.0F, 5.0F, 0.0F});
  rig.traits.jump = row.jump_trait;
  rig.traits.speed = row.speed_trait;
  rig.state.swimming = true;
  // The swimmer floats exactly at its depth: 0.18 m under the surface.
  rig.pinned_medium = fixed_medium(5.0F + 0.1F * walker_height, 0.6F, water(1.0F, 1.0F, 3.0F, false));
  rig.tick(moving(1.0F, 0.0F));
  // Swim speed is the liquid's 3 m/s times the speed trait. Trait 2 gives 6 m/s, a 0.1 m first
  // step.
  EXPECT_NEAR(rig.state.position.x, row.expected_swim_speed / 60.0F, 1e-5F);
  PlayerInput leap = moving(1.0F, 0.0F);
  leap.jump = true;
  rig.tick(leap);
  // The leap is exactly 7·jump trait. The mount's climb of 9 is ignored here, although on land it
  // raises the jump to 9·trait.
  EXPECT_EQ(rig.state.vertical_speed, row.expected_leap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtTheSurface,
    testing::Values(SurfaceCase{"walker", walker_body(), 1.0F, 1.0F, 7.0F, 3.0F},
                    SurfaceCase{"mount_ignores_its_climb", mount_body(9.0F, 1.0F), 1.0F, 1.0F, 7.0F, 3.0F},
                    SurfaceCase{"jump_and_speed_traits_two", walker_body(), 2.0F, 2.0F, 14.0F, 6.0F},
                    SurfaceCase{"jump_trait_zero_cannot_leap", walker_body(), 0.0F, 1.0F, 0.0F, 3.0F}),
    [](const auto& info) { return info.param.name; });

TEST(EnteringWater, KeepsThreeTenthsOfTheFallButSinksAtMostTwoMetresPerSecond) {
  struct Row {
    const char* name;
    float falling_speed;
    float expected_entry_speed;
  };
  // A fast fall keeps 0.3·10 = 3 m/s, capped at 2; a slow one keeps 0.3·4 = 1.2.
  for (const Row& row :
       {Row{"fast_fall_is_capped", -10.0F, -2.0F}, Row{"slow_fall_keeps_three_tenths", -4.0F, -1.2F}}) {
    SCOPED_TRACE(row.name);
    MoverWorld rig(walker_body(), {0.0F, 5.0F, 0.0F});
    rig.state.vertical_speed = row.falling_speed;
    rig.pinned_medium = fixed_medium(20.0F, 1.0F, water());
    rig.tick(jumping());  // submerged and allowed to dive: swims up
    // After entry, one tick closes a sixth of the gap to +3: -2 becomes -2 + 5/6 ≈ -1.167, and
    // -1.2 becomes -0.5.
    EXPECT_NEAR(rig.state.vertical_speed, row.expected_entry_speed + (3.0F - row.expected_entry_speed) / 6.0F, 1e-5F);
    EXPECT_TRUE(rig.state.swimming);
    EXPECT_FALSE(rig.state.grounded);
  }
}

TEST(SwimmingBlocked, ThePoolFloorStopsADiver) {
  MoverWorld rig(walker_body(), {0.0F, -3.0F, 0.0F});
  fill_pool(rig, water());
  rig.state.swimming = true;
  // Two seconds of diving down from -3 m.
  rig.run(120, descending());
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  // The diver rests on the pool floor at standing height, still counts as swimming, and does not
  // record the floor as a platform.
  EXPECT_NEAR(rig.state.position.y, -5.0F + 0.9F + rest_gap, 1e-3F);
  EXPECT_TRUE(rig.state.swimming);
  EXPECT_FALSE(rig.state.platform.has_value());
}

}  // namespace
}  // namespace vexa_physics::movers_test
