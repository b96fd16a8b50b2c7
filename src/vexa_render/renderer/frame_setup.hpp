#pragma once
// The CPU side of a frame as pure functions: the internal render size, the
// camera matrices, the frame uniform and the post passes' parameters, all from
// plain inputs so they can be checked without a GPU.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <optional>
#include <span>

#include "vexa_render/frame/camera.hpp"
#include "vexa_render/frame/cascades.hpp"
#include "vexa_render/frame/frame_uniform.hpp"
#include "vexa_render/frame/frustum.hpp"
#include "vexa_render/frame/light.hpp"
#include "vexa_render/profile/profile.hpp"
#include "vexa_render/targets/post_chain.hpp"

namespace vexa_render::renderer {

// The render size for a window: the window scaled by the render scale, capped by
// the pixel budget, each side rounded and saturated, then kept within
// 1 .. max_texture_size.
glm::uvec2 internal_size(glm::uvec2 window, const profile::Quality& quality, std::uint32_t max_texture_size);

// The camera's matrices for one frame at the internal size.
struct FrameMatrices {
  glm::mat4 view{1.0F};
  glm::mat4 proj{1.0F};        // jittered when TAA is on
  glm::mat4 unjittered{1.0F};  // proj × view without jitter
  glm::mat4 view_proj{1.0F};
};
FrameMatrices frame_matrices(const frame::Camera& relative_camera, glm::uvec2 size, bool taa, std::uint32_t frame_index);

// The first min(shadow_cascades, 4) shadow splits.
std::span<const float> active_splits(const profile::Quality& quality);

// Everything the frame uniform is made of besides the cascades and matrices.
struct FrameState {
  glm::vec3 origin{0.0F};
  glm::vec3 relative_eye{0.0F};
  glm::vec3 sun_dir{0.0F, 1.0F, 0.0F};
  glm::uvec2 size{1, 1};
  float time = 0.0F;
  float exposure = 1.0F;
  profile::DebugView debug_view = profile::DebugView::Final;
  bool taa = false;
  bool history_valid = false;
  bool ssr_enabled = true;
  std::uint32_t frame_index = 0;
  std::optional<glm::vec4> underwater;  // fog rgb, density per metre
  // The previous frame's unjittered view-projection and the origin it was made at.
  std::optional<glm::mat4> prev_view_proj;
  glm::vec3 prev_origin{0.0F};
};

// A warm, dim sun near the horizon and a bright white one high up.
glm::vec3 sun_colour(glm::vec3 sun_dir);

// Fills the frame uniform from nothing. `lights` are relative to the origin
// already; at most 16 are taken. `cascades` are the frame's fitted cascades,
// of which the first `cascade_slots` are used.
frame::FrameUniform fill_frame_uniform(const FrameState& state, const FrameMatrices& matrices,
                                       const frame::Cascades& cascades, std::size_t cascade_slots,
                                       std::span<const frame::PointLight> lights, const profile::Quality& quality);

// Tone mapping: exposure and vignette off for the raw-data debug views, bloom
// only when the chain has a level.
targets::PostParams tonemap_params(glm::uvec2 size, float exposure, profile::DebugView view, float bloom_intensity,
                                   bool has_bloom, float time);
// The final pass: sharpening with TAA, FXAA without it when enabled, never both.
targets::PostParams fxaa_params(glm::uvec2 size, bool taa, bool fxaa, float sharpen);

// What the shell culls against: the camera's frustum and the shadow-caster
// sphere (the farthest cascade's sphere widened by 120 m), in world coordinates.
struct Culling {
  frame::Frustum frustum;
  glm::vec3 centre{0.0F};
  float radius = 0.0F;
};
Culling culling(const frame::Camera& camera, glm::uvec2 size, glm::vec3 sun_dir, const profile::Quality& quality);

}  // namespace vexa_render::renderer
