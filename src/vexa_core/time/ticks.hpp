#pragma once
// Seconds of a game file as ticks of 1/60 s.

#include <cmath>
#include <cstdint>

#include "vexa_core/math/saturate.hpp"
#include "vexa_core/time/fixed_step.hpp"

namespace vexa_core::time {

// seconds × 60 rounded to the nearest tick, halves away from zero, saturated to
// the unsigned 32-bit range (negative values and NaN give 0). The product is
// taken in 32-bit float arithmetic, the precision in which game files hold
// seconds, so every reader of a file gets the same ticks from the same number.
inline std::uint32_t ticks_from_seconds(float seconds) {
  return saturating_cast<std::uint32_t>(std::round(seconds * static_cast<float>(ticks_per_second)));
}

// As ticks_from_seconds, but never 0: every timed thing lasts at least one tick.
inline std::uint32_t ticks_at_least_one(float seconds) {
  const std::uint32_t ticks = ticks_from_seconds(seconds);
  return ticks == 0 ? 1 : ticks;
}

}  // namespace vexa_core::time
