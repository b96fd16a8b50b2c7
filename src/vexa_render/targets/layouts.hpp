#pragma once
// The nine bind-group layouts every pipeline is built against, made once with
// the renderer. Binding numbers follow the shaders' declarations and are not
// contiguous ("ssao" has 0, 1 and 3). The depth target is bound as a
// non-filterable float texture read through a non-filtering sampler.

#include <span>
#include <string_view>

#include "vexa_render/gpu/descriptors.hpp"
#include "vexa_render/gpu/device.hpp"

namespace vexa_render::targets {

// One layout as data: its label and entries.
struct LayoutSpec {
  std::string_view label;
  std::span<const gpu::BindGroupLayoutEntry> entries;
};

// The layouts in field order of Layouts: frame, lighting, ssao, ssao_blur,
// ssr, taa, post, tonemap, shadow_pass.
std::span<const LayoutSpec> layout_specs();

struct Layouts {
  gpu::BindGroupLayout frame;
  gpu::BindGroupLayout lighting;
  gpu::BindGroupLayout ssao;
  gpu::BindGroupLayout ssao_blur;
  gpu::BindGroupLayout ssr;
  gpu::BindGroupLayout taa;
  gpu::BindGroupLayout post;
  gpu::BindGroupLayout tonemap;
  gpu::BindGroupLayout shadow_pass;

  static Layouts create(const gpu::Device& device);
};

}  // namespace vexa_render::targets
