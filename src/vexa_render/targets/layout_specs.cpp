// The nine bind-group layouts as data: labels, bindings, kinds and stages.

#include <array>

#include "vexa_render/targets/layouts.hpp"

namespace vexa_render::targets {
namespace {

using gpu::BindGroupLayoutEntry;
using gpu::SamplerBinding;
using gpu::SamplerBindingType;
using gpu::ShaderStage;
using gpu::TextureBinding;
using gpu::TextureSampleType;
using gpu::TextureViewDimension;
using gpu::UniformBufferBinding;

constexpr ShaderStage fragment = ShaderStage::Fragment;

// Uniform buffers are fragment-only by default. The frame layout widens this to vertex and
// fragment, and the shadow-pass layout narrows it to vertex alone.
constexpr BindGroupLayoutEntry uniform(std::uint32_t binding, ShaderStage visibility = fragment) {
  return {.binding = binding, .visibility = visibility, .type = UniformBufferBinding{}};
}
// A float texture that may be sampled with filtering. The dimension is 2-D unless given; the
// lighting layout passes Cube for its two environment maps.
constexpr BindGroupLayoutEntry filterable(std::uint32_t binding,
                                          TextureViewDimension dimension = TextureViewDimension::D2) {
  return {.binding = binding,
          .visibility = fragment,
          .type = TextureBinding{.sample_type = TextureSampleType::Float, .view_dimension = dimension}};
}
// A 2-D texture whose samples are read without filtering, visible to the fragment stage only.
constexpr BindGroupLayoutEntry non_filterable(std::uint32_t binding) {
  return {.binding = binding,
          .visibility = fragment,
          .type = TextureBinding{.sample_type = TextureSampleType::UnfilterableFloat}};
}
constexpr BindGroupLayoutEntry sampler(std::uint32_t binding, SamplerBindingType type) {
  return {.binding = binding, .visibility = fragment, .type = SamplerBinding{.type = type}};
}

constexpr SamplerBindingType filtering = SamplerBindingType::Filtering;
constexpr SamplerBindingType non_filtering = SamplerBindingType::NonFiltering;

const std::array frame_entries = {uniform(0, ShaderStage::Vertex | ShaderStage::Fragment)};
// Binding 0 is a depth 2-D array paired with the comparison sampler at 1. The cube textures at 2
// and 3 are read through the filtering sampler at 4.
const std::array lighting_entries = {
    BindGroupLayoutEntry{.binding = 0,
                         .visibility = fragment,
                         .type = TextureBinding{.sample_type = TextureSampleType::Depth,
                                                .view_dimension = TextureViewDimension::D2Array}},
    sampler(1, SamplerBindingType::Comparison),
    filterable(2, TextureViewDimension::Cube),
    filterable(3, TextureViewDimension::Cube),
    sampler(4, filtering),
    non_filterable(5),
    non_filterable(6),
};
// Binding 2 is missing here and binding 1 in ssao_blur. The numbers follow the shaders'
// declarations, so they must not be packed.
const std::array ssao_entries = {non_filterable(0), non_filterable(1), sampler(3, non_filtering)};
const std::array ssao_blur_entries = {non_filterable(0), non_filterable(2), sampler(3, non_filtering)};
// ssr uses taa's binding numbers without 4 and 5, so the same slot carries the same kind of
// resource in both layouts.
const std::array ssr_entries = {non_filterable(0), filterable(1), sampler(2, filtering), non_filterable(3),
                                sampler(6, non_filtering)};
const std::array taa_entries = {non_filterable(0), filterable(1),     sampler(2, filtering),    non_filterable(3),
                                non_filterable(4), non_filterable(5), sampler(6, non_filtering)};
const std::array post_entries = {uniform(0), filterable(1), sampler(2, filtering)};
const std::array tonemap_entries = {uniform(0), filterable(1), sampler(2, filtering), filterable(3)};
const std::array shadow_pass_entries = {uniform(0, ShaderStage::Vertex)};

// Layouts::create reads these by index, so the order must stay frame … shadow-pass. A tenth
// initialiser does not compile unless the size 9 is raised.
const std::array<LayoutSpec, 9> specs = {{
    {"frame", frame_entries},
    {"lighting", lighting_entries},
    {"ssao", ssao_entries},
    {"ssao-blur", ssao_blur_entries},
    {"ssr", ssr_entries},
    {"taa", taa_entries},
    {"post", post_entries},
    {"tonemap", tonemap_entries},
    {"shadow-pass", shadow_pass_entries},
}};

}  // namespace

// The span views a namespace-scope array, so it stays valid for the whole run of the program.
std::span<const LayoutSpec> layout_specs() { return specs; }

}  // namespace vexa_render::targets
