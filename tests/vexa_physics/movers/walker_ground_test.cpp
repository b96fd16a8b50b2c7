// The walker on land: running speed, jumping, falling, hitting its head, and
// how mounts turn. Expectations come from the walker's constants: 7 m/s jumps,
// 20 m/s² gravity applied as 1/3 m/s per tick, the body's speed per second.

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float pi = std::numbers::pi_v<float>;

struct RunCase {
  std::string name;
  float speed_trait;
  Vec2 move;
  float expected_speed;  // m/s along the movement
  Vec2 expected_direction;
};

class WalkerRunning : public testing::TestWithParam<RunCase> {};

TEST_P(WalkerRunning, CoversTheBodySpeedTimesTheTraitEachSecond) {
  const RunCase& row = GetParam();
  MoverWorld rig(walker_body());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.traits.speed = row.speed_trait;

  // The walker has no acceleration: the first tick already runs at full speed.
  rig.tick(moving(row.move.x, row.move.y));
  const float first_step = row.expected_speed * tick_seconds;
  EXPECT_NEAR(rig.state.position.x, row.expected_direction.x * first_step, 1e-4F);
  EXPECT_NEAR(rig.state.position.z, row.expected_direction.y * first_step, 1e-4F);

  rig.run(29, moving(row.move.x, row.move.y));
  const float half_second = row.expected_speed * 0.5F;
  EXPECT_NEAR(rig.state.position.x, row.expected_direction.x * half_second, 1e-3F);
  EXPECT_NEAR(rig.state.position.z, row.expected_direction.y * half_second, 1e-3F);
  // It stays on the ground at its resting height and keeps no velocity of its own.
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_NEAR(rig.state.position.y, 0.9F + rest_gap, 1e-3F);
  EXPECT_EQ(rig.state.velocity, (Vec2{0.0F, 0.0F}));
  EXPECT_EQ(rig.state.heading, 0.0F) << "a walker body never turns itself";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkerRunning,
    testing::Values(RunCase{"plain_walker_along_x", 1.0F, {1.0F, 0.0F}, 6.0F, {1.0F, 0.0F}},
                    RunCase{"diagonal", 1.0F, {0.6F, 0.8F}, 6.0F, {0.6F, 0.8F}},
                    RunCase{"overlong_move_counts_as_length_one", 1.0F, {3.0F, 4.0F}, 6.0F, {0.6F, 0.8F}},
                    RunCase{"speed_trait_two", 2.0F, {0.0F, -1.0F}, 12.0F, {0.0F, -1.0F}},
                    RunCase{"speed_trait_above_four_is_capped", 10.0F, {1.0F, 0.0F}, 24.0F, {1.0F, 0.0F}},
                    RunCase{"speed_trait_zero_stands_still", 0.0F, {1.0F, 0.0F}, 0.0F, {1.0F, 0.0F}},
                    RunCase{"nan_speed_trait_counts_as_one", not_a_number, {1.0F, 0.0F}, 6.0F, {1.0F, 0.0F}},
                    RunCase{"infinite_speed_trait_counts_as_one", infinity, {1.0F, 0.0F}, 6.0F, {1.0F, 0.0F}},
                    RunCase{"half_stick_half_speed", 1.0F, {0.5F, 0.0F}, 3.0F, {1.0F, 0.0F}}),
    [](const auto& info) { return info.param.name; });

struct JumpCase {
  std::string name;
  BodyParams body;
  float jump_trait;
  float expected_first_tick_speed;
};

class WalkerJump : public testing::TestWithParam<JumpCase> {};

TEST_P(WalkerJump, FirstTickSpeedIsTheJumpSpeedLessOneTickOfGravity) {
  const JumpCase& row = GetParam();
  MoverWorld rig(row.body);
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.traits.jump = row.jump_trait;
  rig.tick(jumping());
  EXPECT_NEAR(rig.state.vertical_speed, row.expected_first_tick_speed, 1e-5F);
  EXPECT_EQ(rig.state.grounded, row.expected_first_tick_speed == 0.0F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkerJump,
    testing::Values(JumpCase{"walker", walker_body(), 1.0F, 7.0F - 1.0F / 3.0F},
                    JumpCase{"jump_trait_two", walker_body(), 2.0F, 14.0F - 1.0F / 3.0F},
                    JumpCase{"jump_trait_zero_cannot_jump", walker_body(), 0.0F, 0.0F},
                    JumpCase{"nan_jump_trait_counts_as_one", walker_body(), not_a_number, 7.0F - 1.0F / 3.0F},
                    JumpCase{"walker_ignores_its_climb",
                             [] {
                               BodyParams body = walker_body();
                               body.climb = 12.0F;
                               return body;
                             }(),
                             1.0F, 7.0F - 1.0F / 3.0F},
                    JumpCase{"mount_with_climb_nine_and_trait_two", mount_body(9.0F, 1.0F), 2.0F, 18.0F - 1.0F / 3.0F},
                    JumpCase{"mount_with_low_climb_jumps_at_seven", mount_body(3.0F, 1.0F), 1.0F, 7.0F - 1.0F / 3.0F}),
    [](const auto& info) { return info.param.name; });

TEST(WalkerJumpArc, ReachesTheDiscreteApexAndLandsAfterTheFallMatchesTheRise) {
  MoverWorld rig(walker_body());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  const float start_y = rig.state.position.y;

  // Tick k moves by (7 - k/3)/60 m: the rise ends after 20 ticks at
  // (20·7 - 70)/60 m, and the sum returns to zero after 41 ticks.
  const float apex = (20.0F * 7.0F - (20.0F * 21.0F / 2.0F) / 3.0F) / 60.0F;
  rig.tick(jumping());
  float highest = rig.state.position.y;
  int ticks = 1;
  while (!rig.state.grounded && ticks < 120) {
    rig.tick();
    highest = std::max(highest, rig.state.position.y);
    ++ticks;
  }
  EXPECT_NEAR(highest - start_y, apex, 2e-3F);
  EXPECT_GE(ticks, 41);
  EXPECT_LE(ticks, 42);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_NEAR(rig.state.position.y, start_y, 1e-3F);
}

TEST(WalkerJumpArc, HoldingJumpDoesNotJumpAgainInTheAir) {
  MoverWorld rig(walker_body());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.tick(jumping());
  rig.tick(jumping());
  EXPECT_NEAR(rig.state.vertical_speed, 7.0F - 2.0F / 3.0F, 1e-5F);
}

TEST(WalkerFall, LandsGroundedAtRestOnTheFloor) {
  MoverWorld rig(walker_body(), {0.0F, 3.0F, 0.0F});
  rig.add_floor();
  int ticks = 0;
  while (!rig.state.grounded && ticks < 200) {
    rig.tick();
    ++ticks;
  }
  // From 2.1 m above the resting height, falling (k/3)/60 m in tick k: 2.1 m
  // are covered in the 28th tick (sum of k up to 27 is 378, 378/180 = 2.1).
  EXPECT_NEAR(ticks, 27, 1);
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_NEAR(rig.state.position.y, 0.9F + rest_gap, 0.05F);
  ASSERT_TRUE(rig.ground.has_value()) << "a landed walker reports the body it stands on";
  rig.tick();
  EXPECT_NEAR(rig.state.position.y, 0.9F + rest_gap, 1e-3F);
}

TEST(WalkerFall, StandingStillOnAFloorStaysPut) {
  MoverWorld rig(walker_body());
  const Body floor = rig.add_floor();
  rig.stand_at(2.0F, -3.0F);
  const Vec3 start = rig.state.position;
  rig.run(120);
  EXPECT_EQ(rig.state.position.x, start.x);
  EXPECT_EQ(rig.state.position.z, start.z);
  EXPECT_NEAR(rig.state.position.y, start.y, 1e-4F);
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.ground, floor);
}

TEST(WalkerFall, AHeadBumpStopsTheRise) {
  MoverWorld rig(walker_body());
  rig.add_floor();
  // A ceiling 2.2 m up leaves 0.38 m above the head of a standing walker.
  rig.add_box({-5.0F, 2.2F, -5.0F}, {5.0F, 3.0F, 5.0F});
  rig.stand_at(0.0F, 0.0F);
  rig.tick(jumping());
  int ticks = 1;
  while (rig.state.vertical_speed > 0.0F && ticks < 30) {
    rig.tick();
    ++ticks;
  }
  // Free, the rise would last 20 ticks; 0.38 m is covered within four.
  EXPECT_LE(ticks, 5);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_LE(rig.state.position.y + 0.9F, 2.2F);
  EXPECT_FALSE(rig.state.grounded);
}

struct MountTurnCase {
  std::string name;
  BodyParams body;
  Vec2 move;
  int ticks;
  float expected_heading;
};

class MountFacing : public testing::TestWithParam<MountTurnCase> {};

TEST_P(MountFacing, TurnsTowardsTheMovementAtItsTurnRate) {
  const MountTurnCase& row = GetParam();
  MoverWorld rig(row.body);
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  rig.run(row.ticks, moving(row.move.x, row.move.y));
  EXPECT_NEAR(rig.state.heading, row.expected_heading, 1e-4F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountFacing,
    testing::Values(
        // Moving along +x faces yaw π/2, reached at 2 rad/s in 47.1 ticks.
        MountTurnCase{"ten_ticks_at_two_radians_per_second", mount_body(0.0F, 2.0F), {1.0F, 0.0F}, 10, 20.0F / 60.0F},
        MountTurnCase{"stops_at_the_movement_direction", mount_body(0.0F, 2.0F), {1.0F, 0.0F}, 60, pi / 2.0F},
        MountTurnCase{"turns_the_short_way_round", mount_body(0.0F, 2.0F), {-1.0F, 0.0F}, 10, -20.0F / 60.0F},
        MountTurnCase{"turn_rate_zero_still_turns_at_the_minimum",
                      mount_body(0.0F, 0.0F),
                      {1.0F, 0.0F},
                      30,
                      30.0F * 0.1F / 60.0F},
        MountTurnCase{"small_movement_keeps_the_facing", mount_body(0.0F, 2.0F), {0.1F, 0.0F}, 30, 0.0F},
        MountTurnCase{"walker_keeps_its_facing", walker_body(), {1.0F, 0.0F}, 30, 0.0F}),
    [](const auto& info) { return info.param.name; });

TEST(WalkerFrozen, FallsButNeitherWalksNorJumps) {
  MoverWorld rig(walker_body(), {0.0F, 3.0F, 0.0F});
  rig.add_floor();
  rig.traits.frozen = true;
  PlayerInput input = moving(1.0F, 0.0F);
  input.jump = true;
  rig.run(90, input);
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.position.x, 0.0F);
  EXPECT_NEAR(rig.state.position.y, 0.9F + rest_gap, 1e-3F);
}

TEST(WalkerPlatform, RidesARisingPlatformStandingOnIt) {
  MoverWorld rig(walker_body());
  vexa_core::world::Transform placement;
  placement.translation = {0.0F, -0.5F, 0.0F};
  placement.scale = {4.0F, 1.0F, 4.0F};
  const Body platform = rig.world.add_kinematic_box(placement).value();
  rig.stand_at(0.0F, 0.0F);
  // As the simulation does: the platform moves, the walker is carried by the
  // same displacement, then its mover runs.
  constexpr float rise = 0.05F;
  for (int i = 1; i <= 30; ++i) {
    placement.translation.y = -0.5F + rise * static_cast<float>(i);
    rig.world.set_kinematic_pose(platform, Pose{placement.translation, {}});
    rig.state.position.y += rise;
    rig.tick({}, true);
    ASSERT_TRUE(rig.state.grounded) << "tick " << i;
  }
  EXPECT_NEAR(rig.state.position.y, 30.0F * rise + 0.9F + rest_gap, 1e-3F);
  EXPECT_EQ(rig.ground, platform);
}

}  // namespace
}  // namespace vexa_physics::movers_test
