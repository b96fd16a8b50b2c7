/*
 * Tests ticks_from_seconds, which multiplies seconds by 60, rounds halves away from zero and
 * saturates, giving 0 for negative or NaN input. It also tests ticks_at_least_one, which raises a
 * result of 0 to 1.
 */
#include "vexa_core/time/ticks.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa_core::time {
namespace {

TEST(Ticks, SecondsTimesSixtyRoundedHalvesAwayFromZeroAndSaturated) {
  struct Case {
    float seconds;
    std::uint32_t ticks;
    std::uint32_t at_least_one;
  };
  const Case cases[] = {
      {0.0F, 0, 1},        {0.5F, 30, 30},        {0.1F, 6, 6},          {600.0F, 36000, 36000},
      {0.0125F, 1, 1},     // 0.75 ticks round up
      {0.004F, 0, 1},      // 0.24 ticks round down, then raised
      {0.025F, 2, 2},      // 1.5 ticks: halves away from zero
      {-3.0F, 0, 1},       {std::nanf(""), 0, 1}, {1e30F, 4294967295U, 4294967295U},
  };
  for (const auto& row : cases) {
    // Rows are labelled by their seconds, since Case holds no name.
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(ticks_from_seconds(row.seconds), row.ticks);
    EXPECT_EQ(ticks_at_least_one(row.seconds), row.at_least_one);
  }
}

}  // namespace
}  // namespace vexa_core::time
