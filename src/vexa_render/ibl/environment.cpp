/*
 * Bakes the sky's lighting on the GPU into the specular and irradiance cube textures. bake builds
 * one bind-group layout holding a single fragment uniform and one shader module from the
 * fullscreen, sky and ibl sources. From these it makes two pipelines that differ only in their
 * fragment entry. It then records every pass of plan_bake into one encoder, each drawing a
 * fullscreen triangle into one face at one mip. Finally it creates cube views over both textures.
 */
#include "vexa_render/ibl/environment.hpp"

#include <array>
#include <string_view>

#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/ibl/bake_plan.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::ibl {
namespace {

// No vertex buffers are declared, so the three vertices of draw(3, 1) must come from vs_fullscreen
// itself. The single colour target uses the HDR format and there is no depth state.
gpu::RenderPipeline bake_pipeline(const gpu::Device& device, std::string_view label, const gpu::PipelineLayout& layout,
                                  const gpu::ShaderModule& module, std::string_view fragment_entry,
                                  gpu::TextureFormat format) {
  const std::array targets = {gpu::ColorTargetState{.format = format}};
  return device.create_render_pipeline({
      .label = label,
      .layout = layout,
      .vertex = {.module = module, .entry_point = "vs_fullscreen"},
      .primitive = {.topology = gpu::PrimitiveTopology::TriangleList},
      .fragment = gpu::FragmentState{.module = module, .entry_point = fragment_entry, .targets = targets},
  });
}

}  // namespace

Environment Environment::bake(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat hdr_format,
                              glm::vec3 sun_dir, std::uint32_t env_size, std::uint32_t env_samples) {
  const std::array layout_entries = {gpu::BindGroupLayoutEntry{
      .binding = 0, .visibility = gpu::ShaderStage::Fragment, .type = gpu::UniformBufferBinding{}}};
  const gpu::BindGroupLayout group_layout =
      device.create_bind_group_layout({.label = "bake-layout", .entries = layout_entries});
  const std::array group_layouts = {group_layout};
  const gpu::PipelineLayout pipeline_layout =
      device.create_pipeline_layout({.label = "bake-pipeline-layout", .bind_group_layouts = group_layouts});
  const std::array pieces = {shaders::source("fullscreen.glsl"), shaders::source("sky.glsl"),
                             shaders::source("ibl.glsl")};
  const gpu::ShaderModule module = shaders::module(device, "ibl", pieces);
  const gpu::RenderPipeline specular_pipeline =
      bake_pipeline(device, "bake-specular", pipeline_layout, module, "fs_specular", hdr_format);
  const gpu::RenderPipeline irradiance_pipeline =
      bake_pipeline(device, "bake-irradiance", pipeline_layout, module, "fs_irradiance", hdr_format);

  // TextureBinding lets the finished cube views be sampled; RenderAttachment lets each single-face
  // view be a bake target.
  const gpu::TextureUsage usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
  Environment environment;
  // One layer per face in cube_faces order. With env_size 128 the six mips are 128, 64, 32, 16, 8
  // and 4 texels wide.
  environment.specular = device.create_texture({.label = "env-specular",
                                                .size = {env_size, env_size, cube_face_count},
                                                .mip_level_count = specular_mip_count,
                                                .format = hdr_format,
                                                .usage = usage});
  // A single mip: irradiance has no roughness levels.
  environment.irradiance = device.create_texture({.label = "env-irradiance",
                                                  .size = {irradiance_size, irradiance_size, cube_face_count},
                                                  .format = hdr_format,
                                                  .usage = usage});

  gpu::CommandEncoder encoder = device.create_command_encoder("bake");
  for (const BakePass& pass : plan_bake(sun_dir, env_samples)) {
    const bool specular = pass.target == BakeTarget::Specular;
    // Each pass gets its own uniform buffer and bind group, 42 of each, so every recorded pass
    // reads its own parameters.
    const gpu::Buffer params = device.create_buffer_init(
        {.label = "bake-params", .size = sizeof(BakeParams), .usage = gpu::BufferUsage::Uniform},
        std::as_bytes(std::span(&pass.params, 1)));
    const std::array entries = {gpu::BindGroupEntry{.binding = 0, .resource = gpu::BufferBinding{.buffer = params}}};
    const gpu::BindGroup group =
        device.create_bind_group({.label = "bake-params", .layout = group_layout, .entries = entries});
    const gpu::Texture& texture = specular ? environment.specular : environment.irradiance;
    // Targets exactly one layer and one mip. The irradiance pass of face 3, for example, renders
    // into layer 3, mip 0.
    const gpu::TextureView view = texture.create_view({.dimension = gpu::TextureViewDimension::D2,
                                                       .base_mip_level = pass.mip,
                                                       .mip_level_count = 1,
                                                       .base_array_layer = pass.face,
                                                       .array_layer_count = 1});
    const std::array attachments = {gpu::RenderPassColorAttachment{
        .view = view, .load = gpu::LoadOp::Clear, .store = gpu::StoreOp::Store, .clear_value = {0.0, 0.0, 0.0, 1.0}}};
    gpu::RenderPass render_pass = encoder.begin_render_pass({.label = "bake", .color_attachments = attachments});
    // The pipeline is chosen per pass from the plan's target, matching the texture chosen for the
    // view above.
    render_pass.set_pipeline(specular ? specular_pipeline : irradiance_pipeline);
    render_pass.set_bind_group(0, group);
    render_pass.draw(3, 1);
    render_pass.end();
  }
  queue.submit(encoder.finish());

  // Both cube views span all six layers. The specular view also spans every mip, so a shader can
  // pick a roughness by level.
  environment.specular_view = environment.specular.create_view({.dimension = gpu::TextureViewDimension::Cube});
  environment.irradiance_view = environment.irradiance.create_view({.dimension = gpu::TextureViewDimension::Cube});
  return environment;
}

}  // namespace vexa_render::ibl
