// The car mover: engine, brakes and rolling friction, steering, bumping into a
// wall, drowned engines, liquid drag and flight. Expectations follow from the
// car's constants: accel per second of full throttle, (0.8·|v| + 1.5)/60 of
// rolling friction per tick, brakes at twice the accel, reverse at most 0.4 of
// the top speed, a bump keeping a fifth of the speed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

// This is the speed trait for the row that expects NaN to act as a factor of one.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float top_speed = 20.0F;
// Full throttle adds 0.1 m/s per tick, so the car takes 200 ticks to reach 20 m/s. Braking at
// twice the accel takes 0.2 m/s per tick.
constexpr float accel = 6.0F;
constexpr float turn_rate = 1.5F;

// With a half height of 0.5, the car rests at y = 0.52 on a floor at 0. With a half length of 2,
// its nose is 2 m ahead of its centre.
BodyParams car() { return vehicle_body(BodyKind::Car, top_speed, accel, turn_rate, 0.0F, {1.0F, 0.5F, 2.0F}); }

// Rolling friction lost in one tick without throttle.
float rolling_loss(float speed) { return (0.8F * std::fabs(speed) + 1.5F) / 60.0F; }

struct EngineCase {
  std::string name;
  float start_speed;
  float throttle;
  int ticks;
  float expected_speed;
  // This multiplies the top speed. A NaN value expects the plain top speed.
  float speed_trait = 1.0F;
};

class CarEngine : public testing::TestWithParam<EngineCase> {};

TEST_P(CarEngine, ChangesTheForwardSpeedAsItsConstantsSay) {
  const EngineCase& row = GetParam();
  MoverWorld rig(car());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.traits.speed = row.speed_trait;
  rig.set_forward_speed(row.start_speed);
  rig.run(row.ticks, driving(0.0F, row.throttle));
  EXPECT_NEAR(rig.forward_speed(), row.expected_speed, 1e-4F);
  // With heading 0, sin(0) is exactly 0, so any sideways component means the car left its heading.
  EXPECT_EQ(rig.state.velocity.x, 0.0F) << "a car driving straight keeps to its heading";
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_FALSE(rig.state.swimming);
}

// At half throttle the car gains 0.05 m/s. Coasting at 1 m/s loses (0.8 + 1.5)/60. At 0.02 m/s the
// loss of about 0.025 is larger than the speed, so the speed stops at 0 and does not go negative.
// Reversing while rolling brakes 0.2 m/s. From rest, reverse gives -0.1. The reverse cap of -8
// takes 80 of the 300 ticks. Trait two's 40 m/s takes 400 of the 500 ticks.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarEngine,
    testing::Values(EngineCase{"full_throttle_from_rest", 0.0F, 1.0F, 1, 0.1F},
                    EngineCase{"half_throttle_from_rest", 0.0F, 0.5F, 1, 0.05F},
                    EngineCase{"reaches_its_top_speed_and_stays", 0.0F, 1.0F, 240, top_speed},
                    EngineCase{"coasting_at_one_metre_per_second", 1.0F, 0.0F, 1, 1.0F - 2.3F / 60.0F},
                    EngineCase{"coasting_below_the_friction_stops", 0.02F, 0.0F, 1, 0.0F},
                    EngineCase{"coasts_to_a_stop", 10.0F, 0.0F, 600, 0.0F},
                    EngineCase{"reverse_while_rolling_brakes_twice_as_hard", 5.0F, -1.0F, 1, 5.0F - 0.2F},
                    EngineCase{"reverse_from_rest", 0.0F, -1.0F, 1, -0.1F},
                    EngineCase{"reverse_is_capped_at_four_tenths", 0.0F, -1.0F, 300, -0.4F * top_speed},
                    EngineCase{"speed_trait_two_doubles_the_top_speed", 0.0F, 1.0F, 500, 2.0F * top_speed, 2.0F},
                    EngineCase{"nan_speed_trait_counts_as_one", 0.0F, 1.0F, 240, top_speed, not_a_number}),
    [](const auto& info) { return info.param.name; });

TEST(CarEngine, CoversTheDistanceOfItsSpeeds) {
  MoverWorld rig(car());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  // The speed rises 0.1 m/s each tick and ends at 6 m/s.
  rig.run(60, driving(0.0F, 1.0F));
  // Tick k moves (0.1·k)/60 m: 0.1 · (60·61/2) / 60 in all.
  EXPECT_NEAR(rig.state.position.z, 0.1F * 1830.0F / 60.0F, 1e-3F);
  // Driving on flat ground keeps the car at its resting height of 0.52.
  EXPECT_NEAR(rig.state.position.y, 0.5F + rest_gap, 1e-3F);
}

struct SteerCase {
  std::string name;
  float start_speed;
  float steer;
  float throttle;
  float speed_after_engine;  // the speed the steering sees
};

class CarSteering : public testing::TestWithParam<SteerCase> {};

TEST_P(CarSteering, TurnsByTurnRateTimesTheShareOfTopSpeed) {
  const SteerCase& row = GetParam();
  MoverWorld rig(car());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.set_forward_speed(row.start_speed);
  rig.tick(driving(row.steer, row.throttle));
  // The share keeps its sign, so reversing mirrors the steering. At rest the share is 0 and there
  // is no turn.
  const float share = std::clamp(row.speed_after_engine / top_speed, -1.0F, 1.0F);
  // Right steer is positive but turns the heading negative: at top speed, -1.5/60 = -0.025 rad.
  const float expected_heading = -row.steer * turn_rate * share / 60.0F;
  EXPECT_NEAR(rig.state.heading, expected_heading, 1e-6F);
  // The momentum follows the new heading.
  EXPECT_NEAR(rig.state.velocity.x, row.speed_after_engine * std::sin(expected_heading), 1e-5F);
  EXPECT_NEAR(rig.state.velocity.y, row.speed_after_engine * std::cos(expected_heading), 1e-4F);
}

// Coasting at 10 m/s leaves about 9.842, a share of 0.492. At -5, friction works towards zero and
// leaves about -4.908, so the negative share turns right steer into a positive heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarSteering,
    testing::Values(SteerCase{"right_at_top_speed", top_speed, 1.0F, 1.0F, top_speed},
                    SteerCase{"left_at_top_speed", top_speed, -1.0F, 1.0F, top_speed},
                    SteerCase{"coasting_at_half_speed", 10.0F, 1.0F, 0.0F, 10.0F - rolling_loss(10.0F)},
                    SteerCase{"steering_reverses_when_reversing", -5.0F, 1.0F, 0.0F, -5.0F + rolling_loss(5.0F)},
                    SteerCase{"no_turning_standing_still", 0.0F, 1.0F, 0.0F, 0.0F}),
    [](const auto& info) { return info.param.name; });

struct BumpCase {
  std::string name;
  float wall_distance;  // from the car's nose
  float expected_speed;
};

class CarBump : public testing::TestWithParam<BumpCase> {};

// The car wants 0.164 m this tick. A wall closer than that, including one at exactly the 0.02 m
// rest gap, leaves 0.2·9.842 ≈ 1.968 m/s. A wall 1 m away leaves the coasting speed alone.
TEST_P(CarBump, AWallTakesFourFifthsOfTheSpeed) {
  const BumpCase& row = GetParam();
  MoverWorld rig(car());
  rig.add_floor();
  // The wall's near face is wall_distance beyond the nose at z = 2, and the wall stands 5 m high
  // on the floor.
  rig.add_box({-10.0F, 0.0F, 2.0F + row.wall_distance}, {10.0F, 5.0F, 4.0F + row.wall_distance});
  rig.stand_at(0.0F, 0.0F);
  rig.set_forward_speed(10.0F);
  // With no input the tick coasts, so rolling friction acts before the bump scales the speed.
  rig.tick();
  EXPECT_NEAR(rig.forward_speed(), row.expected_speed, 1e-4F);
  EXPECT_LE(rig.state.position.z, row.wall_distance) << "the car never enters the wall";
}

// Coasting from 10 m/s, the car wants (10 - 9.5/60)/60 = 0.164 m this tick.
INSTANTIATE_TEST_SUITE_P(Cases, CarBump,
                         testing::Values(BumpCase{"wall_just_ahead", 0.05F, 0.2F * (10.0F - rolling_loss(10.0F))},
                                         BumpCase{"wall_in_contact", 0.02F, 0.2F * (10.0F - rolling_loss(10.0F))},
                                         BumpCase{"wall_beyond_this_tick", 1.0F, 10.0F - rolling_loss(10.0F)}),
                         [](const auto& info) { return info.param.name; });

TEST(CarBump, DrivingIntoAWallKeepsItStopped) {
  MoverWorld rig(car());
  rig.add_floor();
  // A face at z = 6 leaves the resting centre at 6 - 2 - 0.02 = 3.98.
  rig.add_box({-10.0F, 0.0F, 6.0F}, {10.0F, 5.0F, 7.0F});
  rig.stand_at(0.0F, 0.0F);
  rig.run(300, driving(0.0F, 1.0F));
  EXPECT_NEAR(rig.state.position.z, 6.0F - 2.0F - rest_gap, 1e-3F);
  // Pressing on, each tick adds a throttle step of 0.1 and the bump keeps a fifth.
  EXPECT_LT(rig.forward_speed(), 0.1F);
}

struct LiquidCase {
  std::string name;
  float fraction;
  float drag;
  float start_speed;
  float throttle;
  float expected_speed;
};

class CarInLiquid : public testing::TestWithParam<LiquidCase> {};

TEST_P(CarInLiquid, DrownsItsEngineAtHalfDepthAndFeelsTheDrag) {
  const LiquidCase& row = GetParam();
  MoverWorld rig(car());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  LiquidParams liquid;
  liquid.drag = row.drag;
  // A pinned medium ignores the position, so each row sets the submerged fraction directly.
  rig.pinned_medium = fixed_medium(0.5F, row.fraction, liquid);
  rig.set_forward_speed(row.start_speed);
  rig.tick(driving(0.0F, row.throttle));
  EXPECT_NEAR(rig.forward_speed(), row.expected_speed, 1e-5F);
  // A car never reports swimming, even at a fraction of 1.
  EXPECT_FALSE(rig.state.swimming);
}

// The engine drowns at a fraction of exactly 0.5, which leaves only friction. Drag scales the
// speed after the engine step by 1 - drag·fraction/60: 5.1·0.97 ≈ 4.947. A factor of 200/60 is
// capped at 0.9, which leaves a tenth of the coasted speed.
INSTANTIATE_TEST_SUITE_P(Cases, CarInLiquid,
                         testing::Values(LiquidCase{"engine_works_below_half", 0.49F, 0.0F, 0.0F, 1.0F, 0.1F},
                                         LiquidCase{"engine_drowned_at_half", 0.5F, 0.0F, 0.0F, 1.0F, 0.0F},
                                         LiquidCase{"drowned_engine_coasts", 0.5F, 0.0F, 5.0F, 1.0F,
                                                    5.0F - rolling_loss(5.0F)},
                                         LiquidCase{"drag_slows_the_car", 0.3F, 6.0F, 5.0F, 1.0F,
                                                    (5.0F + 0.1F) * (1.0F - 6.0F * 0.3F / 60.0F)},
                                         LiquidCase{"drag_is_capped_at_nine_tenths", 1.0F, 200.0F, 5.0F, 0.0F,
                                                    (5.0F - rolling_loss(5.0F)) * 0.1F}),
                         [](const auto& info) { return info.param.name; });

TEST(CarInTheAir, KeepsItsHeadingAndSpeedUntilItLands) {
  // At y = 3 the car's bottom is 2.5 m above the floor.
  MoverWorld rig(car(), {0.0F, 3.0F, 0.0F});
  rig.add_floor();
  rig.set_forward_speed(10.0F);
  rig.tick(driving(1.0F, 1.0F));
  EXPECT_EQ(rig.state.heading, 0.0F);
  EXPECT_EQ(rig.forward_speed(), 10.0F);
  // One tick of falling changes the vertical speed by -1/3, which is a pull of 20 m/s² over 1/60
  // s.
  EXPECT_NEAR(rig.state.vertical_speed, -1.0F / 3.0F, 1e-6F);
  // In the air the throttle and steer are ignored, and the car moves 10/60 m along z.
  EXPECT_NEAR(rig.state.position.z, 10.0F / 60.0F, 1e-5F);
  EXPECT_FALSE(rig.state.grounded);

  int ticks = 1;
  // A 2.5 m drop at 20 m/s² takes about half a second, or 30 ticks. The cap of 120 ticks ends the
  // loop if the car never lands.
  while (!rig.state.grounded && ticks < 120) {
    rig.tick(driving(1.0F, 1.0F));
    ++ticks;
  }
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_NEAR(rig.state.position.y, 0.5F + rest_gap, 0.05F);
  EXPECT_EQ(rig.state.heading, 0.0F) << "no steering before it lands";
  ASSERT_TRUE(rig.ground.has_value());
  // On the first tick after landing, full steer turns the heading negative.
  rig.tick(driving(1.0F, 1.0F));
  EXPECT_LT(rig.state.heading, 0.0F) << "steers once it is on the ground";
}

}  // namespace
}  // namespace vexa_physics::movers_test
