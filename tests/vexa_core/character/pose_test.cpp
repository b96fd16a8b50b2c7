/*
 * Checks builtin_pose and JointPose::is_sane. builtin_pose maps a pose name and a time in seconds
 * to a JointPose of eight floats, and gives nothing for a name it does not know, including a
 * wrongly capitalised one. Moving poses change with time, still ones ignore it, and a NaN time is
 * expected to give the at-rest values. The bound cases expect angles of exactly ±π and a sink from
 * 0 to 1 to pass, and values just outside those, NaN or infinity to fail.
 */
#include "vexa_core/character/pose.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_core::character {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Compares the eight fields one by one in declaration order, each within 1e-5, so rounding in sin
// does not fail a case. The index in the message names the field: 0 is arm_l and 7 is sink.
void expect_pose(const JointPose& actual, const JointPose& expected, const char* name) {
  const float a[] = {actual.arm_l, actual.arm_r,    actual.arm_spread, actual.leg_l,
                     actual.leg_r, actual.head_yaw, actual.head_pitch, actual.sink};
  const float e[] = {expected.arm_l, expected.arm_r,    expected.arm_spread, expected.leg_l,
                     expected.leg_r, expected.head_yaw, expected.head_pitch, expected.sink};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(a[i], e[i], 1e-5F) << name << " value " << i;
}

TEST(BuiltinPose, ValuesByHand) {
  // sin(8t) = 1 at t = π/16.
  const float peak = 3.1415927F / 16.0F;
  struct Case {
    const char* name;
    const char* pose;
    float seconds;
    JointPose expected;
  };
  // The moving cases are sampled where sin(8t) is 0 or ±1. For wave, arm_spread is 0.5 at t = 0
  // and 0.85 at the peak, so the two rows differ by 0.35. Cheer at -peak sits where sin(8t) = -1.
  const Case cases[] = {
      {"wave at rest", "wave", 0, {0, -2.8F, 0.5F, 0, 0, 0, 0, 0}},
      {"wave at its peak", "wave", peak, {0, -2.8F, 0.85F, 0, 0, 0, 0, 0}},
      {"sit", "sit", 5, {-0.6F, -0.6F, 0, -1.5F, -1.5F, 0, 0, 0.55F}},
      {"dance at its peak", "dance", peak, {-0.2F, -1.8F, 0.9F, 0.25F, -0.25F, 0.4F, 0, 0}},
      {"dance at rest", "dance", 0, {-1, -1, 0.9F, 0, 0, 0, 0, 0}},
      {"point", "point", 1, {0, -1.5F, 0, 0, 0, 0, 0, 0}},
      {"cheer at a trough", "cheer", -peak, {-3, -3, 0.15F, 0, 0, 0, 0, 0}},
      {"bow", "bow", 2, {0.4F, 0.4F, 0, 0, 0, 0, 0.9F, 0}},
      {"a NaN time poses as at rest", "wave", nan, {0, -2.8F, 0.5F, 0, 0, 0, 0, 0}},
      {"a still pose ignores a NaN time", "sit", nan, {-0.6F, -0.6F, 0, -1.5F, -1.5F, 0, 0, 0.55F}},
  };
  // Every returned pose must also pass is_sane, which keeps the built-in poses inside the bounds
  // tested below.
  for (const auto& c : cases) {
    const auto pose = builtin_pose(c.pose, c.seconds);
    ASSERT_TRUE(pose.has_value()) << c.name;
    expect_pose(*pose, c.expected, c.name);
    EXPECT_TRUE(pose->is_sane()) << c.name;
  }
  // Look-ups are exact: a capitalised name and an unlisted name both give nothing. Each entry of
  // builtin_pose_names must give a pose at an arbitrary time.
  EXPECT_FALSE(builtin_pose("Wave", 0).has_value());
  EXPECT_FALSE(builtin_pose("jump", 0).has_value());
  for (const auto name : builtin_pose_names) EXPECT_TRUE(builtin_pose(name, 0.3F).has_value()) << name;
}

TEST(JointPose, SanityBounds) {
  struct Case {
    const char* name;
    JointPose pose;
    bool sane;
  };
  // These cases sit on both sides of each bound. ±π passes and a head yaw of 3.2, just past π,
  // fails. Sink accepts 0 to 1 inclusive and rejects -0.01 and 1.01. Negative zero passes because
  // -0.0 compares equal to 0. NaN and infinity fail wherever they are placed here.
  const Case cases[] = {
      {"rest", {}, true},
      {"angles at ±π", {3.1415927F, -3.1415927F, 0, 0, 0, 0, 0, 0}, true},
      {"head yaw 3.2", {0, 0, 0, 0, 0, 3.2F, 0, 0}, false},
      {"leg NaN", {0, 0, 0, nan, 0, 0, 0, 0}, false},
      {"infinite pitch", {0, 0, 0, 0, 0, 0, -std::numeric_limits<float>::infinity(), 0}, false},
      {"sink -0.01", {0, 0, 0, 0, 0, 0, 0, -0.01F}, false},
      {"sink negative zero", {0, 0, 0, 0, 0, 0, 0, -0.0F}, true},
      {"sink exactly 1", {0, 0, 0, 0, 0, 0, 0, 1}, true},
      {"sink 1.01", {0, 0, 0, 0, 0, 0, 0, 1.01F}, false},
      {"sink NaN", {0, 0, 0, 0, 0, 0, 0, nan}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pose.is_sane(), c.sane) << c.name;
}

}  // namespace
}  // namespace vexa_core::character
