#pragma once
// The renderer's intermediate images at the internal render size and every
// bind group that reads them, for both history slots, so that a frame only
// binds prebuilt groups. A Targets is immutable: a new size or a new baked
// environment builds a complete new one.
//
// History slots: in a frame of slot i the ssr and taa passes read history i
// (the previous frame's anti-aliased image) and taa writes history 1 - i,
// which the first bloom downsample and the tonemap pass then read.

#include <array>
#include <cstdint>
#include <vector>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/targets/layouts.hpp"

namespace vexa_render::targets {

// One bloom pass: the level it renders into and the "post" group sampling its source.
struct PostStep {
  gpu::TextureView view;
  gpu::BindGroup bind_group;  // empty for down step 0 (drawn with bloom_first_groups)
};

// What Targets binds without owning it.
struct TargetInputs {
  gpu::TextureView shadow_map;      // 2-D array
  gpu::Sampler shadow_sampler;      // comparison
  gpu::TextureView env_specular;    // cube
  gpu::TextureView env_irradiance;  // cube
  gpu::Sampler linear_sampler;
  gpu::Sampler nearest_sampler;
};

struct TargetFormats {
  gpu::TextureFormat hdr = gpu::TextureFormat::Rgba16Float;  // lit colour, reflections, history, bloom
  gpu::TextureFormat velocity = gpu::TextureFormat::Rg16Float;
};

struct Targets {
  std::vector<PostStep> down;
  std::vector<PostStep> up;
  gpu::TextureView depth;
  gpu::TextureView normal;
  gpu::TextureView velocity;
  gpu::TextureView ao_raw;
  gpu::TextureView hdr;
  gpu::TextureView ssr;
  std::array<gpu::TextureView, 2> history;
  gpu::TextureView ldr;
  gpu::BindGroup ssao_blur_group;
  gpu::TextureView ao;
  gpu::BindGroup lighting_group;
  gpu::BindGroup ssao_group;
  std::array<gpu::BindGroup, 2> ssr_groups;
  std::array<gpu::BindGroup, 2> taa_groups;
  std::array<gpu::BindGroup, 2> bloom_first_groups;
  std::array<gpu::BindGroup, 2> tonemap_groups;
  gpu::Buffer tonemap_params;
  gpu::BindGroup fxaa_group;
  gpu::Buffer fxaa_params;
  std::uint32_t width = 1;
  std::uint32_t height = 1;

  // Width and height are the internal render size; a zero side is raised to 1.
  static Targets create(const gpu::Device& device, const Layouts& layouts, const TargetInputs& inputs,
                        TargetFormats formats, std::uint32_t width, std::uint32_t height, std::size_t bloom_levels);
};

}  // namespace vexa_render::targets
