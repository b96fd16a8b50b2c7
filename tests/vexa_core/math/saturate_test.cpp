/*
 * Checks that saturating_cast turns a float or double into an integer by truncating towards zero,
 * maps NaN to zero, and clamps out-of-range values, infinities included, to the target type's
 * minimum or maximum.
 */
#include "vexa_core/math/saturate.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vexa_core {
namespace {

TEST(SaturatingCast, TruncatesAndSaturates) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float value;
    std::uint32_t as_u32;
    std::int32_t as_i32;
  };
  // Each row gives one float and what both 32-bit targets expect. 4294967040 is the largest float
  // below 2^32, so it still fits a u32 but clamps to the i32 maximum.
  const Case cases[] = {
      {"zero", 0.0F, 0, 0},
      {"truncates towards zero", 5.9F, 5, 5},
      {"negative", -5.9F, 0, -5},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {"beyond u32", 5e9F, 4294967295U, 2147483647},
      {"exactly 2^32", 4294967296.0F, 4294967295U, 2147483647},
      {"largest float below 2^32", 4294967040.0F, 4294967040U, 2147483647},
      {"exactly 2^31", 2147483648.0F, 2147483648U, 2147483647},
      {"below i32", -3e9F, 0, std::numeric_limits<std::int32_t>::min()},
      {"infinity", inf, 4294967295U, 2147483647},
      {"minus infinity", -inf, 0, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturating_cast<std::uint32_t>(c.value), c.as_u32) << c.name;
    EXPECT_EQ(saturating_cast<std::int32_t>(c.value), c.as_i32) << c.name;
  }
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint8_t>(300.0), 255U);
}

}  // namespace
}  // namespace vexa_core
