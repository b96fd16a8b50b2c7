/*
 * Smooths frame times through a 12-slot ring of accepted times; it returns their mean plus a
 * bounded share of the debt, while outliers pass through unrecorded.
 */
#include "vexa_client/frame_clock/frame_clock.hpp"

#include <algorithm>

namespace vexa_client::frame_clock {

float FrameClock::mean() const {
  if (count == 0) return 0;
  float sum = 0;
  for (std::size_t index = 0; index < count; ++index) sum += times[index];
  return sum / static_cast<float>(count);
}

float FrameClock::smooth(float raw) {
  // Written so that NaN, like a negative time, counts as zero.
  const float dt = raw > 0 ? raw : 0.0F;

  const float limit = count > 0 ? relative_outlier * mean() : 0.0F;
  // With six or more frames averaging 16 ms the limit is 40 ms, so a 50 ms frame is returned as it
  // is and enters neither the window nor the debt.
  if (dt > absolute_outlier || (count >= frames_before_relative_test && dt > limit)) return dt;

  times[next] = dt;
  next = (next + 1) % window;
  count = std::min(count + 1, window);

  const float recent = mean();
  const float correction = std::clamp(debt_rate * debt, -correction_limit * recent, correction_limit * recent);
  const float out = recent + correction;
  debt = debt + dt - out;
  return out;
}

}  // namespace vexa_client::frame_clock
