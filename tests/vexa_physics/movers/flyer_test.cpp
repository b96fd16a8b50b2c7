// The flyer mover: turns towards the view yaw at its turn rate, accelerates
// towards the stick's direction and climbs or descends on the buttons, each
// changing by at most accel/60 per tick, and never sinks below a liquid's surface.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

constexpr float pi = std::numbers::pi_v<float>;
constexpr float top_speed = 8.0F;
constexpr float accel = 10.0F;  // 1/6 m/s per tick
constexpr float turn_rate = 2.0F;
constexpr float climb = 3.0F;

BodyParams flyer() { return vehicle_body(BodyKind::Flyer, top_speed, accel, turn_rate, climb, {0.6F, 0.4F, 0.6F}); }

struct TurnCase {
  std::string name;
  float view_yaw;
  int ticks;
  float expected_heading;
  float start_heading = 0.0F;
};

class FlyerTurning : public testing::TestWithParam<TurnCase> {};

TEST_P(FlyerTurning, TurnsTowardsTheViewTheShortWayAtItsTurnRate) {
  const TurnCase& row = GetParam();
  MoverWorld rig(flyer(), {0.0F, 10.0F, 0.0F});
  rig.state.heading = row.start_heading;
  PlayerInput input;
  input.yaw = row.view_yaw;
  rig.run(row.ticks, input);
  EXPECT_NEAR(rig.state.heading, row.expected_heading, 1e-4F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlyerTurning,
    testing::Values(TurnCase{"one_tick_to_the_left", pi / 2.0F, 1, turn_rate / 60.0F},
                    TurnCase{"reaches_the_view", pi / 2.0F, 60, pi / 2.0F},
                    TurnCase{"three_quarter_turn_goes_the_other_way", 1.5F * pi, 10, -10.0F * turn_rate / 60.0F},
                    TurnCase{"negative_view_yaw_is_the_same_direction", -pi / 2.0F, 60, -pi / 2.0F},
                    // A view exactly behind is half a turn to the left (+π), never to the right.
                    TurnCase{"view_exactly_behind_turns_left", 0.0F, 1, pi + turn_rate / 60.0F, pi}),
    [](const auto& info) { return info.param.name; });

struct ClimbCase {
  std::string name;
  PlayerInput input;
  float goal;  // vertical speed approached
};

class FlyerClimbing : public testing::TestWithParam<ClimbCase> {};

TEST_P(FlyerClimbing, ReachesItsClimbSpeedAtItsAcceleration) {
  const ClimbCase& row = GetParam();
  MoverWorld rig(flyer(), {0.0F, 20.0F, 0.0F});
  float expected_y = 20.0F;
  float expected_speed = 0.0F;
  for (int tick = 1; tick <= 60; ++tick) {
    expected_speed += std::clamp(row.goal - expected_speed, -accel / 60.0F, accel / 60.0F);
    expected_y += expected_speed / 60.0F;
    rig.tick(row.input);
  }
  EXPECT_NEAR(rig.state.vertical_speed, row.goal, 1e-5F);
  EXPECT_NEAR(rig.state.position.y, expected_y, 1e-3F);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlyerClimbing,
                         testing::Values(ClimbCase{"jump_climbs", jumping(), climb},
                                         ClimbCase{"down_descends", descending(), -climb},
                                         ClimbCase{"both_climbs",
                                                   [] {
                                                     PlayerInput input = jumping();
                                                     input.descend = true;
                                                     return input;
                                                   }(),
                                                   climb}),
                         [](const auto& info) { return info.param.name; });

TEST(FlyerClimbing, HoversWithoutButtons) {
  MoverWorld rig(flyer(), {0.0F, 20.0F, 0.0F});
  rig.state.vertical_speed = 1.0F;
  rig.run(60);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_NEAR(
      rig.state.position.y,
      20.0F + (1.0F - 1.0F / 6.0F + 1.0F - 2.0F / 6.0F + 1.0F - 3.0F / 6.0F + 1.0F - 4.0F / 6.0F + 1.0F - 5.0F / 6.0F) /
                  60.0F,
      1e-4F);
}

struct StickCase {
  std::string name;
  float heading;
  Vec2 stick;
  Vec2 expected_direction;  // of the velocity, in (x, z)
};

class FlyerStick : public testing::TestWithParam<StickCase> {};

TEST_P(FlyerStick, AcceleratesTowardsTheStickInItsOwnFrame) {
  const StickCase& row = GetParam();
  MoverWorld rig(flyer(), {0.0F, 20.0F, 0.0F});
  rig.state.heading = row.heading;
  PlayerInput input = driving(row.stick.x, row.stick.y);
  input.yaw = row.heading < 0.0F ? row.heading + 2.0F * pi : row.heading;
  rig.tick(input);
  // One tick changes the velocity by accel/60 towards the goal.
  EXPECT_NEAR(rig.state.velocity.x, row.expected_direction.x * accel / 60.0F, 1e-5F);
  EXPECT_NEAR(rig.state.velocity.y, row.expected_direction.y * accel / 60.0F, 1e-5F);
  rig.run(119, input);
  EXPECT_NEAR(rig.state.velocity.x, row.expected_direction.x * top_speed, 1e-4F);
  EXPECT_NEAR(rig.state.velocity.y, row.expected_direction.y * top_speed, 1e-4F);
  EXPECT_NEAR(rig.state.heading, row.heading, 1e-6F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlyerStick,
    testing::Values(StickCase{"forward_facing_z", 0.0F, {0.0F, 1.0F}, {0.0F, 1.0F}},
                    StickCase{"right_facing_z_goes_to_minus_x", 0.0F, {1.0F, 0.0F}, {-1.0F, 0.0F}},
                    StickCase{"forward_facing_x", pi / 2.0F, {0.0F, 1.0F}, {1.0F, 0.0F}},
                    StickCase{"diagonal_is_cut_to_top_speed", 0.0F, {1.0F, 1.0F}, {-std::sqrt(0.5F), std::sqrt(0.5F)}}),
    [](const auto& info) { return info.param.name; });

TEST(FlyerOverWater, FloatsOnTheSurfaceInsteadOfSinking) {
  MoverWorld rig(flyer(), {0.0F, 2.0F, 0.0F});
  rig.add_floor(-5.0F);
  rig.liquid = LiquidVolume{{0.0F, -2.5F, 0.0F}, {40.0F, 5.0F, 40.0F}, LiquidParams{}};
  float lowest = rig.state.position.y;
  for (int i = 0; i < 180; ++i) {
    rig.tick(descending());
    lowest = std::min(lowest, rig.state.position.y);
  }
  // Its half height of 0.4 m rests on the surface at y = 0.
  EXPECT_GE(lowest, 0.4F - 1e-5F);
  EXPECT_NEAR(rig.state.position.y, 0.4F, 1e-5F);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_TRUE(rig.state.grounded);
  // Jump lifts it off again.
  rig.run(30, jumping());
  EXPECT_GT(rig.state.position.y, 0.6F);
}

TEST(FlyerBlocked, TheGroundTakesItsSpeed) {
  MoverWorld rig(flyer(), {0.0F, 1.0F, 0.0F});
  rig.add_floor();
  rig.state.vertical_speed = -3.0F;
  rig.state.velocity = {0.0F, 4.0F};
  PlayerInput input = driving(0.0F, 0.5F);
  input.descend = true;
  rig.run(60, input);
  // Descending onto the floor: it ends resting on it, its vertical speed gone
  // while it still flies forward along the ground.
  EXPECT_NEAR(rig.state.position.y, 0.4F + rest_gap, 1e-3F);
  EXPECT_NEAR(rig.state.vertical_speed, 0.0F, 1e-3F);
  EXPECT_NEAR(rig.state.velocity.y, 4.0F, 1e-3F);
  EXPECT_FALSE(rig.ground.has_value()) << "a flyer reports no ground body";
}

}  // namespace
}  // namespace vexa_physics::movers_test
