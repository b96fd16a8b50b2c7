#pragma once
// Every pass of a frame, in the renderer's order, on a headless device: shadow
// per cascade, prepass, ssao, ssao-blur, ssr, main with the sky, taa, bloom
// down and up, tonemap, fxaa, ui. Tests read each pass's target back and the
// benchmark times each pass; the frame's uniform is filled as the renderer
// fills it.

#include <array>
#include <glm/mat4x4.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "vexa_render/frame/camera.hpp"
#include "vexa_render/frame/frame_uniform.hpp"
#include "vexa_render/gpu/device.hpp"
#include "vexa_render/ibl/environment.hpp"
#include "vexa_render/renderer/draw_list.hpp"
#include "vexa_render/renderer/gpu_mesh.hpp"
#include "vexa_render/renderer/instances.hpp"
#include "vexa_render/renderer/pipelines.hpp"
#include "vexa_render/targets/layouts.hpp"
#include "vexa_render/targets/targets.hpp"
#include "vexa_render/timing/gpu_timer.hpp"
#include "vexa_render/ui/painter.hpp"
#include "vexa_render/ui/ui_pass.hpp"

namespace vexa_render::test {

struct FrameSettings {
  glm::vec3 sun_dir{0.0F, 1.0F, 0.0F};
  float exposure = 0.7F;
  int debug_view = 0;
  bool taa = false;
  bool reflections = true;
  std::size_t cascades = 3;
  std::uint32_t shadow_resolution = 1024;
  std::array<float, 4> splits{8.0F, 24.0F, 90.0F, 90.0F};
  float ssao_samples = 8.0F;
  float ssao_radius = 0.7F;
  std::size_t bloom_levels = 5;
  float bloom_intensity = 0.08F;
  float ssr_steps = 28.0F;
  float ssr_distance = 14.0F;
  float ssr_max_roughness = 0.6F;
  float sharpen = 0.18F;
  bool fxaa = true;
  std::uint32_t env_size = 32;
  std::uint32_t env_samples = 16;
};

// The passes that can be timed one by one, in frame order.
inline constexpr std::array<std::string_view, 11> pass_names = {
    "shadow", "prepass", "ssao", "ssao-blur", "ssr", "main", "taa", "bloom-down", "bloom-up", "tonemap", "fxaa"};

class ReferenceFrame {
 public:
  ReferenceFrame(const gpu::Device& device, const gpu::Queue& queue, std::uint32_t width, std::uint32_t height,
                 const FrameSettings& settings);

  // Records and submits one frame; with `timed`, every pass (all cascades of
  // the shadow pass, all bloom steps together) is measured by its own timer.
  void render(const frame::Camera& camera, const renderer::DrawList& list, float time, bool timed = false);

  // The GPU time of each pass of the last timed frame, once delivered.
  std::array<std::optional<float>, pass_names.size()> pass_ms() const;

  const targets::Targets& targets() const { return targets_; }
  const gpu::Texture& output() const { return output_; }
  const gpu::Texture& shadow_map() const { return shadow_map_; }
  const frame::FrameUniform& uniform() const { return uniform_; }
  ui::UiPainter& painter() { return painter_; }
  // The view-projection the camera used (no jitter while TAA is off).
  glm::mat4 view_proj() const { return uniform_.unjittered_view_proj; }
  glm::vec3 origin() const { return glm::vec3(uniform_.origin); }

 private:
  struct ShadowCascade {
    gpu::TextureView view;
    gpu::Buffer buffer;
    gpu::BindGroup group;
  };

  gpu::Device device_;
  gpu::Queue queue_;
  FrameSettings settings_;
  targets::Layouts layouts_;
  renderer::Pipelines pipelines_;
  ibl::Environment environment_;
  gpu::Texture shadow_map_;
  std::vector<ShadowCascade> cascades_;
  gpu::Sampler shadow_sampler_;
  gpu::Sampler linear_sampler_;
  gpu::Sampler nearest_sampler_;
  gpu::Buffer frame_buffer_;
  gpu::BindGroup frame_group_;
  renderer::SceneMeshes meshes_;
  renderer::InstanceBuffer instances_;
  targets::Targets targets_;
  ui::UiPass ui_pass_;
  ui::UiPainter painter_;
  gpu::Texture output_;
  frame::FrameUniform uniform_;
  std::optional<glm::mat4> prev_view_proj_;
  glm::vec3 prev_origin_{0.0F};
  std::uint32_t frame_index_ = 0;
  bool history_valid_ = false;
  std::vector<timing::GpuTimer> timers_;
};

}  // namespace vexa_render::test
