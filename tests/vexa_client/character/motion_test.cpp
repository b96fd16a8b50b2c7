// The motion memory that animates a drawn character: phases, speed, leans and
// the body's facing, advanced frame by frame.

#include "vexa_client/character/motion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexa_client::character {
namespace {

using vexa_core::Vec3;

constexpr float pi = std::numbers::pi_v<float>;

TEST(CharacterMotion, FirstAdvanceTakesTheHeadingAndOnlyRunsThePhases) {
  Motion motion;
  motion.advance({3.0F, 1.0F, -2.0F}, 0.05F, 1.1F, false, false, false);
  EXPECT_FLOAT_EQ(motion.body_yaw, 1.1F);
  EXPECT_FLOAT_EQ(motion.speed, 0.0F);
  EXPECT_FLOAT_EQ(motion.walk_phase, 0.0F);
  EXPECT_FLOAT_EQ(motion.time, 0.05F);
  EXPECT_NEAR(motion.spin_phase, 12.0F * 0.05F, 1e-6F);
  EXPECT_TRUE(motion.initialised);
  EXPECT_EQ(motion.previous_position, (Vec3{3.0F, 1.0F, -2.0F}));
}

TEST(CharacterMotion, FrameTimeIsBoundedToATenthOfASecond) {
  struct Case {
    const char* name;
    float dt;
    float counted;
  };
  for (const Case& c : {Case{"long frame", 0.5F, 0.1F}, Case{"negative", -1.0F, 0.0F}, Case{"nan", NAN, 0.0F}}) {
    Motion motion;
    motion.advance({}, c.dt, 0.0F, false, true, true);
    EXPECT_FLOAT_EQ(motion.time, c.counted) << c.name;
    EXPECT_FLOAT_EQ(motion.charge_time, c.counted) << c.name;
  }
}

TEST(CharacterMotion, StridePhaseRunsHalfATurnPerMetreAndWheelsFourRadians) {
  Motion motion;
  motion.advance({0, 0, 0}, 0.1F, 0.0F, false, false, false);
  motion.advance({0.6F, 0, 0.8F}, 0.1F, 0.0F, false, false, false);  // one metre in 0.1 s
  EXPECT_NEAR(motion.walk_phase, pi, 1e-5F);
  EXPECT_NEAR(motion.roll_phase, 4.0F, 1e-5F);
  EXPECT_NEAR(motion.speed, 10.0F * (1.0F - std::exp(-2.0F)), 1e-4F);
  // Fast enough to turn: the body yaw moves towards the direction of travel.
  const float travel = std::atan2(0.6F, 0.8F);
  EXPECT_NEAR(motion.body_yaw, travel * (1.0F - std::exp(-1.2F)), 1e-5F);
  // One more metre finishes the stride cycle.
  motion.advance({0.6F, 0, 1.8F}, 0.1F, 0.0F, false, false, false);
  EXPECT_NEAR(std::cos(motion.walk_phase), 1.0F, 1e-5F);
}

TEST(CharacterMotion, SlowDriftKeepsTheBodyYawUnlessFacingTheHeading) {
  Motion drift;
  drift.advance({}, 0.1F, 0.3F, false, false, false);
  drift.advance({0.04F, 0, 0}, 0.1F, 2.0F, false, false, false);  // 0.4 m/s
  EXPECT_FLOAT_EQ(drift.body_yaw, 0.3F);

  Motion facing;
  facing.advance({}, 0.1F, 0.3F, true, false, false);
  facing.advance({}, 0.1F, 0.3F + 3.0F, true, false, false);
  EXPECT_NEAR(facing.body_yaw, 0.3F + 3.0F * (1.0F - std::exp(-1.2F)), 1e-5F);
  // The heading changed by 3 rad in 0.1 s: the lean aims at the 0.7 bound.
  EXPECT_NEAR(facing.turn_lean, 0.7F * (1.0F - std::exp(-0.6F)), 1e-5F);
}

TEST(CharacterMotion, AnglesWrapIntoOneTurn) {
  EXPECT_NEAR(wrap_angle(1.5F * pi), -0.5F * pi, 1e-5F);
  EXPECT_NEAR(wrap_angle(-1.5F * pi), 0.5F * pi, 1e-5F);
  EXPECT_NEAR(wrap_angle(5.0F * pi + 0.25F), -pi + 0.25F, 1e-4F);
  EXPECT_FLOAT_EQ(wrap_angle(0.3F), 0.3F);
}

}  // namespace
}  // namespace vexa_client::character
