/*
 * Checks how FrameClock::smooth turns raw frame times into steady ones. It records each time in a
 * window and answers the window's mean plus a correction taken from debt, which holds what the
 * output still owes the input. Outliers pass through unchanged and leave count, next and debt as
 * they were: above 0.1 s always, and above 2.5 times the mean once six frames are recorded.
 * Negative, NaN and infinite times are recorded as zero.
 */
#include "vexa_client/frame_clock/frame_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_client::frame_clock {
namespace {

TEST(FrameClock, SteadyFramesPassUnchanged) {
  FrameClock clock;
  EXPECT_FLOAT_EQ(clock.smooth(0.016F), 0.016F);
  for (int frame = 0; frame < 50; ++frame) EXPECT_FLOAT_EQ(clock.smooth(0.016F), 0.016F);
  // Each output equals its input, so nothing is held back.
  EXPECT_NEAR(clock.debt, 0, 1e-6);
}

TEST(FrameClock, OutliersPassThroughUnrecorded) {
  FrameClock clock;
  EXPECT_FLOAT_EQ(clock.smooth(0.2F), 0.2F) << "over 0.1 s passes even on the first call";
  EXPECT_EQ(clock.count, 0u);
  for (int frame = 0; frame < 5; ++frame) clock.smooth(0.016F);
  const float out = clock.smooth(0.05F);
  // Five 0.016 frames are on record, so 0.05 is judged only against the 0.1 s limit. It becomes
  // the sixth record, and the answer is (5 × 0.016 + 0.05) / 6 ≈ 0.0217.
  EXPECT_FLOAT_EQ(out, clock.mean()) << "before six frames only the absolute limit counts";
  EXPECT_EQ(clock.count, 6u);

  FrameClock six;
  for (int frame = 0; frame < 6; ++frame) six.smooth(0.016F);
  // 0.05 exceeds 2.5 × 0.016 = 0.04, so it passes as an outlier and count stays at six.
  EXPECT_EQ(six.smooth(0.05F), 0.05F) << "from six recorded frames on the relative limit counts";
  EXPECT_EQ(six.count, 6u);

  FrameClock settled;
  for (int frame = 0; frame < 8; ++frame) settled.smooth(0.016F);
  // A copy, so the test can show that an outlier changes none of the state.
  const FrameClock before = settled;
  EXPECT_EQ(settled.smooth(0.05F), 0.05F);
  EXPECT_EQ(settled.count, before.count);
  EXPECT_EQ(settled.next, before.next);
  EXPECT_EQ(settled.debt, before.debt);
  EXPECT_EQ(settled.smooth(0.5F), 0.5F);

  // 0.03 is under 2.5 times the mean: recorded and averaged in.
  const float averaged = settled.smooth(0.03F);
  EXPECT_EQ(settled.count, 9u);
  EXPECT_GT(averaged, 0.016F);
  EXPECT_LT(averaged, 0.03F);
}

TEST(FrameClock, JitterConvergesAndTheTotalIsKept) {
  FrameClock clock;
  double sum_in = 0;
  double sum_out = 0;
  float last = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const float raw = frame % 2 == 0 ? 0.010F : 0.022F;
    last = clock.smooth(raw);
    sum_in += raw;
    sum_out += last;
  }
  EXPECT_NEAR(last, 0.016F, 0.0005F);
  // Input minus output must equal the debt.
  EXPECT_NEAR(sum_out + clock.debt, sum_in, 1e-4) << "whatever was held back is the debt";
  EXPECT_LT(std::abs(clock.debt), 0.01F);
}

TEST(FrameClock, CorrectionIsAtMostAFifthOfTheMean) {
  FrameClock clock;
  clock.debt = 10;
  // A debt of 10 asks for far more, but the correction is clamped to a fifth of the mean: 0.016 ×
  // 1.2 = 0.0192.
  EXPECT_FLOAT_EQ(clock.smooth(0.016F), 0.016F * 1.2F);
  clock.debt = -10;
  EXPECT_FLOAT_EQ(clock.smooth(0.016F), 0.016F * 0.8F);
}

TEST(FrameClock, NegativeAndNaNTimesCountAsZero) {
  for (const float bad : {-0.01F, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    FrameClock clock;
    clock.smooth(0.016F);
    const float out = clock.smooth(bad);
    EXPECT_EQ(clock.count, 2u) << "recorded";
    EXPECT_EQ(clock.times[1], 0.0F);
    EXPECT_TRUE(std::isfinite(out));
    EXPECT_TRUE(std::isfinite(clock.debt));
    for (int frame = 0; frame < 100; ++frame) clock.smooth(0.016F);
    EXPECT_NEAR(clock.smooth(0.016F), 0.016F, 1e-5) << "the state recovers";
  }
  FrameClock first;
  // With only a zero recorded, the mean and the answer are both zero.
  EXPECT_EQ(first.smooth(std::numeric_limits<float>::quiet_NaN()), 0.0F);
}

}  // namespace
}  // namespace vexa_client::frame_clock
