// The plane mover: a car on the ground that takes off at 45 % of its top speed
// when jump is held, climbs and descends in the air with its climb rate changing
// by at most 2·climb per second, decays by 0.9975 per tick without throttle and
// sinks with at least a fifth of gravity below its lift speed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mover_world.hpp"

namespace vexa_physics::movers_test {
namespace {

// Row names in failure messages (PrintTo is found through the rows' namespace).
using movers_test::PrintTo;

// Shared by plane() and the expected values below. At 60 ticks per second, full throttle adds
// accel/60 = 1/12 m/s per tick.
constexpr float top_speed = 30.0F;
constexpr float accel = 5.0F;
constexpr float turn_rate = 1.0F;
constexpr float climb = 4.0F;
constexpr float lift_speed = 0.45F * top_speed;  // 13.5 m/s

BodyParams plane() { return vehicle_body(BodyKind::Plane, top_speed, accel, turn_rate, climb, {2.0F, 0.5F, 2.0F}); }

// Full throttle straight ahead with jump held, the input that asks the plane to lift off.
PlayerInput take_off() {
  PlayerInput input = driving(0.0F, 1.0F);
  input.jump = true;
  return input;
}

TEST(PlaneTakeOff, LeavesTheGroundOnlyAtItsLiftSpeed) {
  MoverWorld rig(plane());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  const float rest_y = rig.state.position.y;
  // Full throttle adds 5/60 m/s per tick: 13.5 m/s after 162 ticks.
  int ticks = 0;
  // Stops at the first tick the plane rises more than 1 mm above rest. The 400-tick cap lies well
  // past the expected 162.
  while (rig.state.position.y <= rest_y + 1e-3F && ticks < 400) {
    rig.tick(take_off());
    ++ticks;
    // Jump is held on every tick, so any lift below 13.5 m/s would be a premature take-off.
    if (rig.forward_speed() < lift_speed) {
      ASSERT_TRUE(rig.state.grounded) << "airborne at " << rig.forward_speed() << " m/s";
      ASSERT_EQ(rig.state.vertical_speed, 0.0F);
    }
  }
  // 162 = 13.5 / (5/60). One extra tick allows for rounding in the summed speed.
  EXPECT_GE(ticks, 162);
  EXPECT_LE(ticks, 163);
  // Leaving the ground sets the climb rate to the full 4 m/s at once, with no ramp.
  EXPECT_EQ(rig.state.vertical_speed, climb);
  EXPECT_FALSE(rig.state.grounded);
  // In the air it keeps climbing at its climb rate, 4/60 m per tick.
  const float lift_off_y = rig.state.position.y;
  rig.run(30, take_off());
  // 30 ticks at 4/60 m each gives 2 m.
  EXPECT_NEAR(rig.state.position.y - lift_off_y, 30.0F * climb / 60.0F, 1e-3F);
  EXPECT_EQ(rig.state.vertical_speed, climb);
}

TEST(PlaneTakeOff, StaysDownWithoutJumpAndWithADrownedEngine) {
  MoverWorld rig(plane());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  // 20 m/s is well over the lift speed, so only the missing jump keeps the plane down.
  rig.set_forward_speed(20.0F);
  rig.run(30, driving(0.0F, 1.0F));
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);

  LiquidParams liquid;
  // Immersion 0.5: even with jump held at 20 m/s, the plane must not lift.
  rig.pinned_medium = fixed_medium(0.6F, 0.5F, liquid);
  rig.tick(take_off());
  EXPECT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
}

struct AirCase {
  std::string name;
  float start_speed;
  float start_vertical_speed;
  PlayerInput input;
  float expected_speed;
  float expected_vertical_speed;
};

class PlaneInTheAir : public testing::TestWithParam<AirCase> {};

TEST_P(PlaneInTheAir, HoldsClimbsOrStallsAsItsSpeedAllows) {
  const AirCase& row = GetParam();
  // Fifty metres up with no floor, so each row runs one airborne tick.
  MoverWorld rig(plane(), {0.0F, 50.0F, 0.0F});
  rig.set_forward_speed(row.start_speed);
  // Slow row, worked: 5 decays to 4.9875, giving a stall share of 1 - 4.9875/13.5 ≈ 0.631, so the
  // plane sinks at (1/3)·0.631 ≈ 0.210 m/s. In the level-out row, 1 m/s falls by the 2·4/60 ≈
  // 0.133 cap to ≈ 0.867.
  rig.state.vertical_speed = row.start_vertical_speed;
  rig.tick(row.input);
  EXPECT_NEAR(rig.forward_speed(), row.expected_speed, 1e-4F);
  EXPECT_NEAR(rig.state.vertical_speed, row.expected_vertical_speed, 1e-5F);
  EXPECT_FALSE(rig.state.grounded);
}

// Without throttle the speed decays first; the stall share is 1 - v/13.5, at least 0.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneInTheAir,
    testing::Values(
        AirCase{"standing_still_falls_with_full_gravity", 0.0F, 0.0F, {}, 0.0F, -1.0F / 3.0F},
        AirCase{"slow_plane_falls_with_part_of_gravity",
                5.0F,
                0.0F,
                {},
                5.0F * 0.9975F,
                -(1.0F / 3.0F) * (1.0F - 5.0F * 0.9975F / lift_speed)},
        AirCase{"near_lift_speed_still_sinks_with_a_fifth", 13.0F, 0.0F, {}, 13.0F * 0.9975F, -(1.0F / 3.0F) * 0.2F},
        AirCase{"above_lift_speed_levels_out", 20.0F, 1.0F, {}, 20.0F * 0.9975F, 1.0F - 2.0F * climb / 60.0F},
        AirCase{"above_lift_speed_climbs_on_jump", 20.0F, 0.0F, jumping(), 20.0F * 0.9975F, 2.0F * climb / 60.0F},
        AirCase{"above_lift_speed_descends_on_down", 20.0F, 0.0F, descending(), 20.0F * 0.9975F, -2.0F * climb / 60.0F},
        AirCase{"throttle_accelerates_in_the_air", 20.0F, 0.0F, driving(0.0F, 1.0F), 20.0F + accel / 60.0F, 0.0F},
        AirCase{"reverse_throttle_only_decays_in_the_air", 20.0F, 0.0F, driving(0.0F, -1.0F), 20.0F * 0.9975F, 0.0F},
        AirCase{"top_speed_holds_in_the_air", top_speed, 0.0F, driving(0.0F, 1.0F), top_speed, 0.0F}),
    [](const auto& info) { return info.param.name; });

struct SteerCase {
  std::string name;
  float start_y;  // 0.52 rests on the floor
  float start_speed;
  float expected_factor;
};

class PlaneSteering : public testing::TestWithParam<SteerCase> {};

TEST_P(PlaneSteering, TurnsWithAtLeastThreeTenthsInTheAir) {
  const SteerCase& row = GetParam();
  MoverWorld rig(plane(), {0.0F, row.start_y, 0.0F});
  rig.add_floor();
  // Only the 0.52 row starts on the ground; the 20 m rows are airborne from the first tick.
  rig.state.grounded = row.start_y < 1.0F;
  rig.set_forward_speed(row.start_speed);
  PlayerInput input = driving(1.0F, 1.0F);
  rig.tick(input);
  // Full right steer makes the heading negative. The factor is the speed after this tick's
  // throttle divided by top speed, for example 3.083/30 ≈ 0.103 for the slow rows. The 0.3 minimum
  // applies only in the air.
  EXPECT_NEAR(rig.state.heading, -turn_rate * row.expected_factor / 60.0F, 1e-6F);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneSteering,
    testing::Values(SteerCase{"slow_in_the_air", 20.0F, 3.0F, 0.3F},
                    SteerCase{"fast_in_the_air", 20.0F, 24.0F, (24.0F + accel / 60.0F) / top_speed},
                    SteerCase{"slow_on_the_ground", 0.52F, 3.0F, (3.0F + accel / 60.0F) / top_speed}),
    [](const auto& info) { return info.param.name; });

TEST(PlaneOnTheGround, ReversesAtMostAFifthOfItsTopSpeed) {
  MoverWorld rig(plane());
  rig.add_floor();
  rig.stand_at(0.0F, 0.0F);
  // Five seconds of reverse throttle. The speed ends clamped at -0.2·30 = -6 m/s.
  rig.run(300, driving(0.0F, -1.0F));
  EXPECT_NEAR(rig.forward_speed(), -0.2F * top_speed, 1e-4F);
}

TEST(PlaneOnTheGround, LandsAndRollsToAStop) {
  MoverWorld rig(plane(), {0.0F, 3.0F, 0.0F});
  rig.add_floor();
  rig.set_forward_speed(10.0F);
  int ticks = 0;
  // The plane falls from 3 m with no input until the floor catches it; 200 ticks is only a cap.
  while (!rig.state.grounded && ticks < 200) {
    rig.tick();
    ++ticks;
  }
  ASSERT_TRUE(rig.state.grounded);
  EXPECT_EQ(rig.state.vertical_speed, 0.0F);
  EXPECT_TRUE(rig.ground.has_value());
  // Ten idle seconds must bring the roll to exactly zero, not merely close to it.
  rig.run(600);
  EXPECT_EQ(rig.forward_speed(), 0.0F);
  EXPECT_NEAR(rig.state.position.y, 0.5F + rest_gap, 1e-3F);
}

TEST(PlaneBump, AHangarWallTakesFourFifthsOfTheSpeed) {
  MoverWorld rig(plane());
  rig.add_floor();
  // A wall across the path ahead, starting at z 2.05, reaching 10 m to either side and 5 m tall.
  rig.add_box({-10.0F, 0.0F, 2.05F}, {10.0F, 5.0F, 4.0F});
  rig.stand_at(0.0F, 0.0F);
  rig.set_forward_speed(10.0F);
  rig.tick();
  // The idle tick first slows the plane by (0.8·v + 1.5)/60 = 9.5/60, leaving ≈ 9.842 m/s. The
  // impact then keeps a fifth of that, ≈ 1.968 m/s.
  EXPECT_NEAR(rig.forward_speed(), 0.2F * (10.0F - (0.8F * 10.0F + 1.5F) / 60.0F), 1e-4F);
}

}  // namespace
}  // namespace vexa_physics::movers_test
