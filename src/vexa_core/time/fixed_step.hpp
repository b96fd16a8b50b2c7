#pragma once
// The accumulator that turns frame times into fixed ticks of 1/60 s.

#include <cstdint>

namespace vexa_core::time {

inline constexpr float tick_seconds = 1.0F / 60.0F;
inline constexpr std::uint32_t ticks_per_second = 60;

struct FixedStep {
  std::uint64_t ticks = 0;  // all ticks taken so far
  float backlog = 0.0F;     // seconds not yet turned into ticks

  // Adds a frame time and returns how many ticks to run now (0 to 5). Negative
  // or NaN frame times count as 0; the backlog is capped at 0.25 s so that a
  // stall does not make the simulation race to catch up.
  std::uint32_t advance(float frame_seconds);

  friend constexpr bool operator==(const FixedStep&, const FixedStep&) = default;
};

}  // namespace vexa_core::time
