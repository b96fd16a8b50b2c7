#pragma once
// The dynamic render scale: a state machine fed one frame at a time. With a GPU
// time it aims at 8 ms of GPU work per frame in steps of 0.25 within
// 0.5 .. 1.5; without one it lowers the scale by 0.25 when frames take over
// 21 ms and gives up for good when that did not help. Both modes judge
// 120-frame smoothed windows, with hysteresis, so the scale never oscillates.

#include <cstdint>
#include <optional>

namespace vexa_render::renderer {

struct ScaleController {
  std::uint32_t count = 0;
  float smoothed_gpu_ms = 0.0F;
  float smoothed_frame_ms = 0.0F;
  std::uint8_t fallback_state = 0;  // 0 idle, 1 just reduced, 2 given up
  float scale_before = 1.0F;
  float frame_ms_before = 0.0F;
  float last_time = 0.0F;  // seconds, the time of the previous frame
};

inline constexpr std::uint32_t scale_window = 120;

// One presented frame at `time` seconds. Returns the scale to apply, if any.
std::optional<float> update_scale(ScaleController& controller, float time, std::optional<float> gpu_ms,
                                  float render_scale, bool auto_scale);

}  // namespace vexa_render::renderer
