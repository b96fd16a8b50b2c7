#include "vexa_core/time/fixed_step.hpp"

#include <algorithm>

#include "vexa_core/math/saturate.hpp"

namespace vexa_core::time {
namespace {

constexpr float max_backlog_seconds = 0.25F;
constexpr std::uint32_t max_ticks_per_advance = 5;
// A backlog a hair short of a whole tick (float rounding of frame times) still
// counts as that tick.
constexpr float tick_tolerance = 0.0001F;

}  // namespace

std::uint32_t FixedStep::advance(float frame_seconds) {
  // `> 0` is false for NaN too, so both count as no time at all.
  const float frame = frame_seconds > 0.0F ? frame_seconds : 0.0F;
  const float total = std::min(frame + backlog, max_backlog_seconds);
  const float whole = total / tick_seconds + tick_tolerance;
  const std::uint32_t taken = std::min(saturating_cast<std::uint32_t>(whole), max_ticks_per_advance);
  backlog = total - static_cast<float>(taken) * tick_seconds;
  ticks += taken;
  return taken;
}

}  // namespace vexa_core::time
