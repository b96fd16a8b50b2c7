/*
 * Tests FixedStep, which collects frame times into a backlog and pays it out in ticks of 1/60 s.
 * advance adds a frame, caps what is collected at 0.25 s, ignores negative or NaN frames, returns
 * the ticks taken and adds them to ticks. In these cases a call takes at most five ticks, and time
 * not yet spent stays in backlog for later calls.
 */
#include "vexa_core/time/fixed_step.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vexa_core::time {
namespace {

constexpr double tick = 1.0 / 60.0;

TEST(FixedStep, AdvanceFromANewAccumulator) {
  struct Case {
    const char* name;
    float frame;
    std::uint32_t expected_ticks;
    double expected_backlog;
  };
  // A frame a hair under one tick still yields a tick and leaves a slightly negative backlog. That
  // way, steady 1/60 s frames whose float rounding lands just short do not skip ticks.
  const Case cases[] = {
      {"0.1 s would be 6 ticks, 5 are taken", 0.1F, 5, 0.1 - 5 * tick},
      {"1 s is capped at 0.25 s", 1.0F, 5, 0.25 - 5 * tick},
      {"negative frame adds nothing", -1.0F, 0, 0.0},
      {"NaN frame adds nothing", std::numeric_limits<float>::quiet_NaN(), 0, 0.0},
      {"infinite frame is capped", std::numeric_limits<float>::infinity(), 5, 0.25 - 5 * tick},
      {"a hair short of a tick counts as one", static_cast<float>(tick - 0.000001), 1, -0.000001},
      {"half a tick waits", static_cast<float>(tick / 2), 0, tick / 2},
      {"exactly two ticks", static_cast<float>(2 * tick), 2, 0.0},
  };
  for (const auto& c : cases) {
    FixedStep step;
    EXPECT_EQ(step.advance(c.frame), c.expected_ticks) << c.name;
    EXPECT_NEAR(step.backlog, c.expected_backlog, 2e-7) << c.name;
    EXPECT_EQ(step.ticks, c.expected_ticks) << c.name;
  }
}

TEST(FixedStep, HairShortBacklogIsSlightlyNegative) {
  FixedStep step;
  ASSERT_EQ(step.advance(1.0F / 60.0F - 0.000001F), 1U);
  EXPECT_LT(step.backlog, 0.0F);
}

TEST(FixedStep, CarriesTheBacklogAcrossFrames) {
  FixedStep step;
  EXPECT_EQ(step.advance(0.01F), 0U);
  // After two frames of 0.01 s the backlog is 0.02 s, which is one tick of 0.01667 s with 0.00333
  // s left over.
  EXPECT_EQ(step.advance(0.01F), 1U);  // 0.02 s holds one tick
  EXPECT_NEAR(step.backlog, 0.02 - tick, 1e-7);
  EXPECT_EQ(step.advance(0.02F), 1U);  // 0.02 + 0.00333 s still holds one
  EXPECT_NEAR(step.backlog, 0.04 - 2 * tick, 1e-6);
  EXPECT_EQ(step.ticks, 2U);
}

TEST(FixedStep, SteadyFramesOfOneTickNeverDrift) {
  FixedStep step;
  for (int frame = 0; frame < 600; ++frame) ASSERT_EQ(step.advance(1.0F / 60.0F), 1U) << "frame " << frame;
  EXPECT_EQ(step.ticks, 600U);
}

TEST(FixedStep, ALongStallDoesNotPileUpTicks) {
  FixedStep step;
  EXPECT_EQ(step.advance(10.0F), 5U);
  // Only the capped remainder of the stall is left: 0.25 s - 5 ticks = 10 ticks.
  EXPECT_EQ(step.advance(0.0F), 5U);
  EXPECT_EQ(step.advance(0.0F), 5U);
  EXPECT_EQ(step.advance(0.0F), 0U);
  EXPECT_EQ(step.ticks, 15U);
}

}  // namespace
}  // namespace vexa_core::time
