#pragma once
// Smooths the measured time between frames so that presentation jitter does not
// show as uneven motion, while the long-run total is kept: whatever smoothing
// withholds or adds is paid back over the next frames as a bounded correction.
// Isolated spikes pass through unchanged instead of being averaged in.

#include <array>
#include <cstddef>

namespace vexa_client::frame_clock {

struct FrameClock {
  static constexpr std::size_t window = 12;
  static constexpr float absolute_outlier = 0.1F;  // seconds; longer frames always pass through
  static constexpr float relative_outlier = 2.5F;  // times the recent mean, once enough frames are known
  static constexpr std::size_t frames_before_relative_test = 6;
  static constexpr float debt_rate = 0.1F;         // share of the debt paid back per frame
  static constexpr float correction_limit = 0.2F;  // at most this share of the mean per frame

  std::array<float, window> times{};
  std::size_t count = 0;
  std::size_t next = 0;
  float debt = 0;  // seconds recorded but not yet handed out (negative: handed out early)

  // The frame time to use this frame, from the raw measured one.
  float smooth(float raw);

  float mean() const;
};

}  // namespace vexa_client::frame_clock
