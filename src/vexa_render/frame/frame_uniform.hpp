#pragma once
// The per-frame uniform block read by every scene and post shader: 1,472
// bytes, the shaders' Frame struct (std140: every member a vec4 or mat4).
// Positions in it are relative to `origin` (camera-relative rendering).

#include <array>
#include <cstddef>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "vexa_render/frame/light.hpp"

namespace vexa_render::frame {

inline constexpr std::size_t max_lights = 16;

struct FrameUniform {
  glm::mat4 view_proj{0.0F};             // jittered when temporal anti-aliasing is on
  glm::mat4 view{0.0F};
  glm::mat4 proj{0.0F};                  // jittered like view_proj
  glm::mat4 inv_view_proj{0.0F};
  glm::mat4 inv_proj{0.0F};
  glm::mat4 inv_view{0.0F};
  glm::mat4 unjittered_view_proj{0.0F};  // for motion vectors
  glm::mat4 prev_view_proj{0.0F};        // last frame's unjittered view-projection
  std::array<glm::mat4, 4> cascade_view_proj{};
  glm::vec4 cascade_far{0.0F};           // camera-space depth where each cascade ends
  glm::vec4 cascade_texel{0.0F};         // shadow texel size in metres per cascade
  glm::vec4 camera_pos{0.0F};
  glm::vec4 sun_dir{0.0F};               // towards the sun
  glm::vec4 sun_color{0.0F};
  glm::vec4 viewport{0.0F};              // width, height, 1/width, 1/height
  glm::vec4 params{0.0F};                // time, exposure, cascade count, light count
  glm::vec4 quality{0.0F};               // SSAO samples, SSAO radius, bloom intensity, debug view
  glm::vec4 temporal{0.0F};              // noise frame, history valid, TAA on, reflections on
  glm::vec4 ssr{0.0F};                   // steps, distance, thickness, roughness threshold
  glm::vec4 underwater{0.0F};            // fog rgb, density per metre (0 = air)
  glm::vec4 origin{0.0F};                // render origin in world coordinates
  std::array<GpuLight, max_lights> lights{};

  // Writes the first min(count, 16) lights (positions already relative to the
  // origin), leaves the other entries as they are, and returns how many it wrote.
  std::size_t set_lights(std::span<const PointLight> list);

  std::span<const std::byte> bytes() const { return std::as_bytes(std::span(this, 1)); }
};

static_assert(sizeof(FrameUniform) == 1472);
static_assert(offsetof(FrameUniform, view) == 64);
static_assert(offsetof(FrameUniform, proj) == 128);
static_assert(offsetof(FrameUniform, inv_view_proj) == 192);
static_assert(offsetof(FrameUniform, inv_proj) == 256);
static_assert(offsetof(FrameUniform, inv_view) == 320);
static_assert(offsetof(FrameUniform, unjittered_view_proj) == 384);
static_assert(offsetof(FrameUniform, prev_view_proj) == 448);
static_assert(offsetof(FrameUniform, cascade_view_proj) == 512);
static_assert(offsetof(FrameUniform, cascade_far) == 768);
static_assert(offsetof(FrameUniform, cascade_texel) == 784);
static_assert(offsetof(FrameUniform, camera_pos) == 800);
static_assert(offsetof(FrameUniform, sun_dir) == 816);
static_assert(offsetof(FrameUniform, sun_color) == 832);
static_assert(offsetof(FrameUniform, viewport) == 848);
static_assert(offsetof(FrameUniform, params) == 864);
static_assert(offsetof(FrameUniform, quality) == 880);
static_assert(offsetof(FrameUniform, temporal) == 896);
static_assert(offsetof(FrameUniform, ssr) == 912);
static_assert(offsetof(FrameUniform, underwater) == 928);
static_assert(offsetof(FrameUniform, origin) == 944);
static_assert(offsetof(FrameUniform, lights) == 960);

}  // namespace vexa_render::frame
