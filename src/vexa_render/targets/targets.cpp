/*
 * Builds every intermediate image at the render size and every bind group that reads them.
 * Targets::create makes the textures first, then the lighting, ssao and ssao-blur groups, then one
 * ssr and one taa group per history slot. It then creates the bloom level textures and steps from
 * plan_bloom, and last the tonemap and fxaa groups. Each post pass gets its own 32-byte uniform
 * buffer filled at creation. Only tonemap_params and fxaa_params are kept on Targets, where their
 * CopyDst usage lets them be rewritten.
 */
#include "vexa_render/targets/targets.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "vexa_render/targets/post_chain.hpp"

namespace vexa_render::targets {
namespace {

// Each target is a 2-D, single-layer texture that can be both rendered into and read by shaders.
// Only its view is kept.
gpu::TextureView make_target(const gpu::Device& device, std::string_view label, gpu::TextureFormat format,
                             glm::uvec2 size) {
  return device
      .create_texture({.label = label,
                       .size = {size.x, size.y, 1},
                       .format = format,
                       .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment})
      .create_view();
}

// The buffer starts out holding `params`. CopyDst allows later writes to replace its contents.
gpu::Buffer make_post_params(const gpu::Device& device, const PostParams& params) {
  return device.create_buffer_init({.label = "post-params",
                                    .size = sizeof(PostParams),
                                    .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst},
                                   std::as_bytes(std::span(&params, 1)));
}

gpu::BindGroupEntry entry(std::uint32_t binding, gpu::BindingResource resource) {
  return {.binding = binding, .resource = std::move(resource)};
}

gpu::BindGroup make_group(const gpu::Device& device, std::string_view label, const gpu::BindGroupLayout& layout,
                          std::span<const gpu::BindGroupEntry> entries) {
  return device.create_bind_group({.label = label, .layout = layout, .entries = entries});
}

// A "post" group: parameters, source image, linear sampler.
gpu::BindGroup post_group(const gpu::Device& device, const Layouts& layouts, const gpu::Buffer& params,
                          const gpu::TextureView& source, const gpu::Sampler& linear) {
  // Bindings 0, 1 and 2 follow the post layout: the uniform, the filterable source image and the
  // filtering sampler.
  const std::array entries = {entry(0, gpu::BufferBinding{.buffer = params}), entry(1, source), entry(2, linear)};
  return make_group(device, "post", layouts.post, entries);
}

}  // namespace

Targets Targets::create(const gpu::Device& device, const Layouts& layouts, const TargetInputs& inputs,
                        TargetFormats formats, std::uint32_t width, std::uint32_t height, std::size_t bloom_levels) {
  // Zero sides become 1 so that no texture is created empty. For example, 0 × 720 builds 1 × 720
  // targets, and width and height report 1 × 720.
  const glm::uvec2 size(std::max(width, 1U), std::max(height, 1U));
  Targets t;
  t.width = size.x;
  t.height = size.y;

  t.depth = make_target(device, "depth", gpu::TextureFormat::Depth32Float, size);
  t.normal = make_target(device, "normal", gpu::TextureFormat::Rgba8Unorm, size);
  t.velocity = make_target(device, "velocity", formats.velocity, size);
  t.ao_raw = make_target(device, "ao-raw", gpu::TextureFormat::R8Unorm, size);
  t.ao = make_target(device, "ao", gpu::TextureFormat::R8Unorm, size);
  t.hdr = make_target(device, "hdr", formats.hdr, size);
  t.ssr = make_target(device, "ssr", formats.hdr, size);
  // Both history images use the hdr format because each one is written in one frame and read as
  // the other slot's history in the next.
  t.history[0] = make_target(device, "history-a", formats.hdr, size);
  t.history[1] = make_target(device, "history-b", formats.hdr, size);
  t.ldr = make_target(device, "ldr", gpu::TextureFormat::Rgba8Unorm, size);

  {
    // The entries follow the lighting layout. ao and ssr at 5 and 6 are the unfilterable targets
    // made above, so those targets must exist before this group is built.
    const std::array entries = {entry(0, inputs.shadow_map),
                                entry(1, inputs.shadow_sampler),
                                entry(2, inputs.env_specular),
                                entry(3, inputs.env_irradiance),
                                entry(4, inputs.linear_sampler),
                                entry(5, t.ao),
                                entry(6, t.ssr)};
    t.lighting_group = make_group(device, "lighting", layouts.lighting, entries);
  }
  {
    // Both groups leave a gap in their bindings (2 here, 1 in the blur group), matching their
    // layouts.
    const std::array entries = {entry(0, t.depth), entry(1, t.normal), entry(3, inputs.nearest_sampler)};
    t.ssao_group = make_group(device, "ssao", layouts.ssao, entries);
  }
  {
    // The blur group reads ao_raw at binding 2 along with depth. ao itself is bound only in the
    // lighting group.
    const std::array entries = {entry(0, t.depth), entry(2, t.ao_raw), entry(3, inputs.nearest_sampler)};
    t.ssao_blur_group = make_group(device, "ssao-blur", layouts.ssao_blur, entries);
  }
  // One ssr group per slot, binding history[slot] at 1. A frame picks the group by its slot index.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    const std::array entries = {entry(0, t.depth), entry(1, t.history[slot]), entry(2, inputs.linear_sampler),
                                entry(3, t.normal), entry(6, inputs.nearest_sampler)};
    t.ssr_groups[slot] = make_group(device, "ssr", layouts.ssr, entries);
  }
  // taa also binds the lit hdr image at 4 and velocity at 5, and binds history[slot] as its
  // previous frame just as ssr does.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    const std::array entries = {
        entry(0, t.depth), entry(1, t.history[slot]), entry(2, inputs.linear_sampler), entry(3, t.normal),
        entry(4, t.hdr),   entry(5, t.velocity),      entry(6, inputs.nearest_sampler)};
    t.taa_groups[slot] = make_group(device, "taa", layouts.taa, entries);
  }

  // Fewer levels than requested come back once a side falls under 16. A render size with a side
  // under 16 gives none, which leaves down and up empty.
  const std::vector<glm::uvec2> level_sizes = bloom_sizes(size.x, size.y, bloom_levels);
  std::vector<gpu::TextureView> levels;
  for (const glm::uvec2 level : level_sizes) levels.push_back(make_target(device, "bloom", formats.hdr, level));

  // The anti-aliased image of the current frame: history 1 - i in slot i.
  const gpu::Buffer first_downsample = make_post_params(device, post_params(size, first_downsample_params));
  // The two slot groups differ only in the image they read, so they share one parameter buffer
  // built from the full render size.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    t.bloom_first_groups[slot] =
        post_group(device, layouts, first_downsample, t.history[1 - slot], inputs.linear_sampler);
  }

  const BloomPlan plan = plan_bloom(size, level_sizes);
  for (const BloomStep& step : plan.down) {
    // Down step 0 has no source level and keeps an empty bind group.
    PostStep post_step{.view = levels[step.target_level]};
    if (step.source_level) {
      post_step.bind_group = post_group(device, layouts, make_post_params(device, step.params),
                                        levels[*step.source_level], inputs.linear_sampler);
    }
    t.down.push_back(std::move(post_step));
  }
  // Every up step carries a source level, so the dereference always holds. Each step renders into
  // the next larger level.
  for (const BloomStep& step : plan.up) {
    t.up.push_back({.view = levels[step.target_level],
                    .bind_group = post_group(device, layouts, make_post_params(device, step.params),
                                             levels[*step.source_level], inputs.linear_sampler)});
  }

  // A single buffer serves both tonemap slots and stays on Targets, unlike the per-step bloom
  // buffers.
  t.tonemap_params = make_post_params(device, post_params(size, initial_tonemap_params));
  for (std::size_t slot = 0; slot < 2; ++slot) {
    const gpu::TextureView& current = t.history[1 - slot];
    // Without a bloom level the tonemap reads the image itself at binding 3;
    // the renderer then sets the bloom strength to 0.
    const gpu::TextureView& bloom = levels.empty() ? current : levels.front();
    const std::array entries = {entry(0, gpu::BufferBinding{.buffer = t.tonemap_params}), entry(1, current),
                                entry(2, inputs.linear_sampler), entry(3, bloom)};
    t.tonemap_groups[slot] = make_group(device, "tonemap", layouts.tonemap, entries);
  }
  t.fxaa_params = make_post_params(device, post_params(size, initial_fxaa_params));
  // fxaa reads the ldr image through the generic post layout and uses its own kept buffer.
  t.fxaa_group = post_group(device, layouts, t.fxaa_params, t.ldr, inputs.linear_sampler);
  return t;
}

}  // namespace vexa_render::targets
