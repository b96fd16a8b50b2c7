#pragma once
// The renderer: made once when the window exists, it owns the GPU device and
// every long-lived GPU object, and turns each frame's camera and draw list into
// a presented image through a fixed chain of passes ("shadow" per cascade,
// "prepass", "ssao", "ssao-blur", "ssr", "main" with the sky, "taa",
// "bloom-down", "bloom-up", "tonemap", "fxaa", then the UI).
//
// The size-dependent targets are rebuilt on resize, on a render-scale change
// and with a new time of day; afterwards the render scale follows the
// measured GPU time (or the frame time without a GPU timer).

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "vexa_render/frame/camera.hpp"
#include "vexa_render/frame/frame_uniform.hpp"
#include "vexa_render/gpu/surface.hpp"
#include "vexa_render/ibl/environment.hpp"
#include "vexa_render/profile/profile.hpp"
#include "vexa_render/renderer/draw_list.hpp"
#include "vexa_render/renderer/frame_setup.hpp"
#include "vexa_render/renderer/gpu_mesh.hpp"
#include "vexa_render/renderer/instances.hpp"
#include "vexa_render/renderer/pass_timers.hpp"
#include "vexa_render/renderer/pipelines.hpp"
#include "vexa_render/renderer/scale_controller.hpp"
#include "vexa_render/targets/layouts.hpp"
#include "vexa_render/targets/targets.hpp"
#include "vexa_render/timing/gpu_timer.hpp"
#include "vexa_render/ui/painter.hpp"
#include "vexa_render/ui/ui_pass.hpp"

// The window is SDL's; only its handle passes through here.
struct SDL_Window;

namespace vexa_render::renderer {

// One layer of the shadow map with the buffer and group its pass binds.
struct ShadowCascade {
  gpu::TextureView view;  // keeps the shadow map alive
  gpu::Buffer buffer;     // "shadow-pass": the cascade's view-projection
  gpu::BindGroup group;   // "shadow-pass"
};

struct RenderStats {
  std::optional<float> gpu_ms;
  glm::uvec2 window_size{0, 0};
  glm::uvec2 target_size{0, 0};
  float render_scale = 1.0F;
  profile::Tier tier = profile::Tier::Fallback;
  bool float_targets = false;
  gpu::Backend backend = gpu::Backend::Gl;
};

struct CreateOptions {
  // The shell's VEXA_BACKEND answer, so this library needs no client code.
  // This GPU layer's only back end is OpenGL, so forcing it changes nothing.
  bool force_gl = false;
  // A GL debug context (tests): more checks, device errors reported.
  bool debug = false;
};

class Renderer {
 public:
  // Made on the window's GL context, or headless (EGL, no display) when
  // `window` is null. The size is the window's inner size in pixels.
  static std::expected<std::unique_ptr<Renderer>, profile::RenderError> create(SDL_Window* window,
                                                                               std::uint32_t width,
                                                                               std::uint32_t height,
                                                                               const CreateOptions& options = {});

  // Draws and presents one frame; false when the surface gave no texture and
  // the frame was skipped.
  bool render(const frame::Camera& camera, const DrawList& list, float time);

  Culling culling(const frame::Camera& camera) const;
  void resize(std::uint32_t width, std::uint32_t height);
  void rebuild_targets();
  // Fixes the scale (0.25 .. 2.0) and switches the automatic control off.
  void set_render_scale(float scale);
  void set_time_of_day(profile::TimeOfDay time);
  RenderStats stats() const;
  std::optional<float> gpu_frame_ms() const;
  // Times every pass on its own timer from the next frame on (tests and
  // benchmarks); the frame timer rests meanwhile, as the passes' timestamp
  // slots are taken. False when the device has no timestamp queries.
  bool set_pass_timing(bool enabled);
  PassTimes pass_ms() const;

  // Settings the shell changes directly.
  profile::Quality& quality() { return quality_; }
  const profile::Quality& quality() const { return quality_; }
  void set_debug_view(profile::DebugView view) { debug_view_ = view; }
  void set_ssr_enabled(bool enabled) { ssr_enabled_ = enabled; }
  void set_underwater(std::optional<glm::vec4> fog) { underwater_ = fog; }
  void invalidate_history() { history_valid_ = false; }

  const profile::DeviceProfile& profile() const { return profile_; }
  profile::TimeOfDay time_of_day() const { return time_of_day_; }
  float exposure() const { return exposure_; }
  bool auto_scale() const { return auto_scale_; }
  bool history_valid() const { return history_valid_; }
  profile::DebugView debug_view() const { return debug_view_; }
  bool ssr_enabled() const { return ssr_enabled_; }
  std::uint32_t frame_index() const { return frame_index_; }
  const gpu::SurfaceConfiguration& surface_configuration() const { return surface_.configuration(); }
  const targets::Targets& targets() const { return targets_; }
  const gpu::Texture& shadow_map() const { return shadow_map_; }
  const frame::FrameUniform& uniform() const { return uniform_; }
  const gpu::Device& device() const { return device_; }
  const gpu::Queue& queue() const { return queue_; }
  gpu::Surface& surface() { return surface_; }
  ui::UiPainter& painter() { return painter_; }

  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

 private:
  Renderer() = default;
  void configure_surface();
  void record_passes(gpu::CommandEncoder& encoder, const gpu::TextureView& surface_view, const DrawList& list);
  std::optional<gpu::RenderPassTimestampWrites> timestamp_writes(Pass pass, bool first, bool last) const;
  void apply_scale(float scale);

  // Device.
  profile::DeviceProfile profile_;
  gpu::Device device_;
  gpu::Queue queue_;
  gpu::Surface surface_;
  gpu::SurfaceConfiguration configuration_;
  gpu::TextureFormat view_format_ = gpu::TextureFormat::Rgba8UnormSrgb;
  gpu::Texture surface_texture_;
  gpu::TextureView surface_view_;
  targets::TargetFormats formats_;
  // Settings.
  profile::Quality quality_;
  profile::TimeOfDay time_of_day_ = profile::TimeOfDay::GoldenHour;
  float exposure_ = 1.0F;
  profile::DebugView debug_view_ = profile::DebugView::Final;
  bool ssr_enabled_ = true;
  std::optional<glm::vec4> underwater_;
  bool auto_scale_ = true;
  // Made once.
  targets::Layouts layouts_;
  Pipelines pipelines_;
  gpu::Texture shadow_map_;
  gpu::TextureView shadow_array_;
  std::vector<ShadowCascade> cascades_;
  gpu::Sampler shadow_sampler_;
  gpu::Sampler linear_sampler_;
  gpu::Sampler nearest_sampler_;
  ibl::Environment environment_;
  gpu::Buffer frame_buffer_;
  gpu::BindGroup frame_group_;
  SceneMeshes meshes_;
  std::optional<timing::GpuTimer> timer_;
  std::optional<PassTimers> pass_timers_;
  bool pass_timing_ = false;
  std::optional<ui::UiPass> ui_pass_;
  ui::UiPainter painter_;
  // Size-dependent.
  targets::Targets targets_;
  // Per frame.
  InstanceBuffer instances_;
  frame::FrameUniform uniform_{};
  std::uint32_t frame_index_ = 0;
  glm::vec3 origin_{0.0F};
  std::optional<glm::mat4> prev_view_proj_;
  glm::vec3 prev_origin_{0.0F};
  bool history_valid_ = false;
  ScaleController scale_controller_;
};

}  // namespace vexa_render::renderer
