/*
 * Turns each presented frame into an optional new render scale. update_scale measures the frame
 * interval and passes it, with the GPU time when there is one, to one of two modes that share the
 * ScaleController fields. gpu_mode steers toward a GPU budget; frame_time_mode makes one trial cut
 * and reverts it if it failed. Both wait for scale_window samples, and reseed their averages
 * whenever count is zero.
 */
#include "vexa_render/renderer/scale_controller.hpp"

#include <algorithm>
#include <cmath>

namespace vexa_render::renderer {
namespace {

constexpr float smoothing = 0.05F;
constexpr float target_gpu_ms = 8.0F;
constexpr float step_hysteresis = 0.125F;
constexpr float lower_only_above_ms = 18.5F;
constexpr float too_slow_ms = 21.0F;

float smooth(float old_value, float value) { return old_value + (value - old_value) * smoothing; }

std::optional<float> gpu_mode(ScaleController& c, float g, float dt, float scale) {
  if (c.count == 0) {
    c.smoothed_gpu_ms = g;
    c.smoothed_frame_ms = dt;
  } else {
    c.smoothed_gpu_ms = smooth(c.smoothed_gpu_ms, g);
    c.smoothed_frame_ms = smooth(c.smoothed_frame_ms, dt);
  }
  ++c.count;
  if (c.count < scale_window) return std::nullopt;
  // GPU cost follows pixel count, the square of the scale, hence the root; the 0.05 floor avoids
  // dividing by zero. At scale 1.0 and 4 ms, ideal is 1.414 and the candidate is 1.25.
  const float ideal = scale * std::sqrt(target_gpu_ms / std::max(c.smoothed_gpu_ms, 0.05F));
  const float candidate = std::clamp(std::floor(ideal * 4.0F) / 4.0F, 0.5F, 1.5F);
  const bool raising = candidate > scale;
  // No reset of the count here: the test repeats every following frame.
  if (std::abs(candidate - scale) < step_hysteresis) return std::nullopt;
  // A raise needs ideal a full hysteresis step past the candidate: 1.414 against 1.375 passes.
  if (raising && ideal < candidate + step_hysteresis) return std::nullopt;
  // A cut waits for slow frames, so a busy GPU at a high frame rate keeps its scale.
  if (!raising && c.smoothed_frame_ms < lower_only_above_ms) return std::nullopt;
  // Zeroing count makes the next sample reseed both averages at the new scale.
  c.count = 0;
  return candidate;
}

std::optional<float> frame_time_mode(ScaleController& c, float dt, float scale) {
  if (c.fallback_state == 2) return std::nullopt;
  c.smoothed_frame_ms = c.count == 0 ? dt : smooth(c.smoothed_frame_ms, dt);
  ++c.count;
  if (c.count < scale_window) return std::nullopt;
  c.count = 0;
  // After a cut the next window must be over 10% faster: 24 ms at 1.0 drops to 0.75, then 23 ms
  // exceeds 21.6, so 1.0 returns and state 2 ends this mode.
  if (c.fallback_state == 1 && c.smoothed_frame_ms > 0.9F * c.frame_ms_before) {
    c.fallback_state = 2;  // the reduction did not help: undo it and stop
    return c.scale_before;
  }
  if (scale > 0.5F && c.smoothed_frame_ms > too_slow_ms) {
    c.fallback_state = 1;
    c.scale_before = scale;
    c.frame_ms_before = c.smoothed_frame_ms;
    return std::max(scale - 0.25F, 0.5F);
  }
  c.fallback_state = 0;
  return std::nullopt;
}

}  // namespace

std::optional<float> update_scale(ScaleController& controller, float time, std::optional<float> gpu_ms,
                                  float render_scale, bool auto_scale) {
  // The 0.25 s cap keeps one stall from swamping the average; last_time advances even with auto
  // scale off.
  const float dt = std::clamp(time - controller.last_time, 0.0F, 0.25F) * 1000.0F;
  controller.last_time = time;
  if (!auto_scale) return std::nullopt;
  if (gpu_ms) return gpu_mode(controller, *gpu_ms, dt, render_scale);
  return frame_time_mode(controller, dt, render_scale);
}

}  // namespace vexa_render::renderer
