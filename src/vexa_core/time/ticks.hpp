#pragma once
// Seconds as ticks of 1/60 s and back. The game converts by three rules,
// each named once here: file seconds in float arithmetic to 32-bit counts,
// script and round seconds in double arithmetic to 64-bit counts, and ticks
// back to seconds.

#include <cmath>
#include <cstdint>
#include <limits>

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

// seconds × 60 in double arithmetic, rounded to the nearest tick, halves away
// from zero, saturated to the unsigned 64-bit range (negative values and NaN
// give 0): durations scripts ask for and round phases.
inline std::uint64_t long_ticks_from_seconds(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(ticks_per_second));
  if (!(ticks > 0.0)) return 0;
  // 2^64 is the first double beyond the largest count.
  if (ticks >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ticks);
}

// A number of ticks as seconds of game time.
inline double seconds_from_ticks(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(ticks_per_second);
}

// A clock or a span of it in ticks, fraction included, as seconds of game time.
inline double seconds_from_clock(double ticks) { return ticks / static_cast<double>(ticks_per_second); }

}  // namespace vexa_core::time
