#pragma once
// One GPU timer per pass of the renderer's chain, for tests and benchmarks
// that want each pass's time; the frame timer only brackets the whole chain.
// Passes that run several times under one name (shadow per cascade, bloom
// steps) are measured together, from the first one's start to the last one's end.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "vexa_render/timing/gpu_timer.hpp"

namespace vexa_render::renderer {

// The passes of a frame in the order they run (the UI pass is not timed).
inline constexpr std::array<std::string_view, 11> pass_names = {
    "shadow", "prepass", "ssao", "ssao-blur", "ssr", "main", "taa", "bloom-down", "bloom-up", "tonemap", "fxaa"};

enum class Pass : std::size_t { Shadow, Prepass, Ssao, SsaoBlur, Ssr, Main, Taa, BloomDown, BloomUp, Tonemap, Fxaa };

using PassTimes = std::array<std::optional<float>, pass_names.size()>;

class PassTimers {
 public:
  // Timers for every pass, or nothing when the device has no timestamp queries.
  static std::optional<PassTimers> create(const gpu::Device& device, const gpu::Queue& queue);

  void begin_frame();
  // The writes for one run of `pass`; `first` and `last` say where the run
  // stands among the runs of that pass in this frame.
  std::optional<gpu::RenderPassTimestampWrites> writes(Pass pass, bool first, bool last) const;
  void resolve(gpu::CommandEncoder& encoder) const;
  void after_submit();

  // Each pass's time of the last measured frame, once delivered.
  PassTimes last_ms() const;

 private:
  PassTimers() = default;
  std::vector<timing::GpuTimer> timers_;
};

}  // namespace vexa_render::renderer
