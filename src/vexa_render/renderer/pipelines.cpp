/*
 * Builds every render pipeline once. Shader modules are made from concatenated GLSL sources and
 * pipeline layouts from the bind-group layouts. Scene pipelines read a mesh vertex buffer and a
 * per-instance buffer. Fullscreen pipelines draw a triangle with no vertex buffers.
 * PipelineFormats choose the HDR, velocity and surface formats. The shadow pass writes depth with
 * Less, while the prepass writes with Greater and the main pass tests with GreaterEqual without
 * writing. In the camera passes, nearer fragments therefore carry larger depth, and the main pass
 * reuses the prepass depth.
 */
#include "vexa_render/renderer/pipelines.hpp"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vexa_render/shaders/module.hpp"

namespace vexa_render::renderer {
namespace {

using gpu::VertexAttribute;
using gpu::VertexFormat;

// Buffer 0: mesh vertices (position, normal); buffer 1: DrawInstance records,
// eleven vec4 at locations 2 to 12 (model, colour, material, previous model, extra).
constexpr std::array<VertexAttribute, 2> mesh_attributes = {{
    {VertexFormat::Float32x3, 0, 0},
    {VertexFormat::Float32x3, 12, 1},
}};
// This builds eleven vec4 attributes at offsets 0, 16, … 160 and shader locations 2 to 12. For
// example, k = 10 gives offset 160 at location 12.
constexpr std::array<VertexAttribute, 11> instance_attributes = [] {
  std::array<VertexAttribute, 11> attributes{};
  for (std::uint32_t k = 0; k < attributes.size(); ++k) attributes[k] = {VertexFormat::Float32x4, 16 * k, 2 + k};
  return attributes;
}();
// The strides follow from the attributes: 24 = two float3 for the mesh, and 176 = 11 × 16 for each
// instance. The second buffer advances once per instance.
constexpr std::array<gpu::VertexBufferLayout, 2> scene_buffers = {{
    {24, gpu::VertexStepMode::Vertex, mesh_attributes},
    {176, gpu::VertexStepMode::Instance, instance_attributes},
}};

struct Modules {
  gpu::ShaderModule scene;
  gpu::ShaderModule shadow;
  gpu::ShaderModule ssao;
  gpu::ShaderModule post;
  gpu::ShaderModule temporal;
};

// Callers may pass at most three files, the size of pieces. The sources are joined in the order
// given.
gpu::ShaderModule make_module(const gpu::Device& device, std::string_view label,
                              std::initializer_list<std::string_view> files) {
  std::array<std::string_view, 3> pieces{};
  std::size_t count = 0;
  for (const std::string_view file : files) pieces[count++] = shaders::source(file);
  return shaders::module(device, label, std::span(pieces.data(), count));
}

struct PipelineLayouts {
  gpu::PipelineLayout shadow, prepass, main, ssao, blur, post, ssr, taa, tonemap;
};

gpu::PipelineLayout make_layout(const gpu::Device& device, std::string_view label,
                                std::initializer_list<gpu::BindGroupLayout> groups) {
  const std::vector<gpu::BindGroupLayout> list(groups);
  return device.create_pipeline_layout({.label = label, .bind_group_layouts = list});
}

// Every depth attachment uses Depth32Float, so only the write flag and the compare function vary.
gpu::DepthStencilState depth_state(bool write, gpu::CompareFunction compare) {
  return {.format = gpu::TextureFormat::Depth32Float, .depth_write_enabled = write, .depth_compare = compare};
}

// Both vertex buffers, back-face culling, one unblended target per format.
gpu::RenderPipeline scene_pipeline(const gpu::Device& device, std::string_view label, const gpu::PipelineLayout& layout,
                                   const gpu::ShaderModule& module, std::string_view vertex_entry,
                                   std::optional<std::string_view> fragment_entry,
                                   std::span<const gpu::TextureFormat> colour_formats,
                                   const gpu::DepthStencilState& depth) {
  // There are at most two colour targets, which is what the prepass uses.
  std::array<gpu::ColorTargetState, 2> targets{};
  for (std::size_t i = 0; i < colour_formats.size(); ++i) targets[i] = {.format = colour_formats[i]};
  // Without a fragment entry the pipeline is depth-only, as the shadow pipeline is.
  std::optional<gpu::FragmentState> fragment;
  if (fragment_entry) {
    fragment = gpu::FragmentState{
        .module = module, .entry_point = *fragment_entry, .targets = std::span(targets.data(), colour_formats.size())};
  }
  return device.create_render_pipeline({
      .label = label,
      .layout = layout,
      .vertex = {.module = module, .entry_point = vertex_entry, .buffers = scene_buffers},
      .primitive = {.front_face = gpu::FrontFace::Ccw, .cull_mode = gpu::CullMode::Back},
      .depth_stencil = depth,
      .fragment = fragment,
  });
}

// No vertex buffers, no culling, one colour target.
gpu::RenderPipeline fullscreen_pipeline(const gpu::Device& device, std::string_view label,
                                        const gpu::PipelineLayout& layout, const gpu::ShaderModule& module,
                                        std::string_view vertex_entry, std::string_view fragment_entry,
                                        gpu::ColorTargetState target,
                                        std::optional<gpu::DepthStencilState> depth = std::nullopt) {
  // targets must outlive the create call, because the fragment state refers to it.
  const std::array targets = {target};
  return device.create_render_pipeline({
      .label = label,
      .layout = layout,
      .vertex = {.module = module, .entry_point = vertex_entry},
      .primitive = {.front_face = gpu::FrontFace::Ccw, .cull_mode = gpu::CullMode::None},
      .depth_stencil = depth,
      .fragment = gpu::FragmentState{.module = module, .entry_point = fragment_entry, .targets = targets},
  });
}

}  // namespace

Pipelines Pipelines::create(const gpu::Device& device, const targets::Layouts& layouts, PipelineFormats formats) {
  const Modules modules{
      .scene = make_module(device, "scene", {"fullscreen.glsl", "sky.glsl", "scene.glsl"}),
      .shadow = make_module(device, "shadow", {"shadow.glsl"}),
      .ssao = make_module(device, "ssao", {"fullscreen.glsl", "ssao.glsl"}),
      .post = make_module(device, "post", {"fullscreen.glsl", "post.glsl"}),
      .temporal = make_module(device, "temporal", {"fullscreen.glsl", "temporal.glsl"}),
  };
  // The order within each list sets the group indices. The frame group comes first wherever it is
  // used, matching the set_bind_group(0, frame_group_) calls when the passes are recorded.
  const PipelineLayouts pipeline_layouts{
      .shadow = make_layout(device, "shadow", {layouts.shadow_pass}),
      .prepass = make_layout(device, "prepass", {layouts.frame}),
      .main = make_layout(device, "main", {layouts.frame, layouts.lighting}),
      .ssao = make_layout(device, "ssao", {layouts.frame, layouts.ssao}),
      .blur = make_layout(device, "blur", {layouts.frame, layouts.ssao_blur}),
      .post = make_layout(device, "post", {layouts.post}),
      .ssr = make_layout(device, "ssr", {layouts.frame, layouts.ssr}),
      .taa = make_layout(device, "taa", {layouts.frame, layouts.taa}),
      .tonemap = make_layout(device, "tonemap", {layouts.tonemap}),
  };

  // The shadow pass writes depth with Less. The constant and slope bias push the stored depth away
  // from the light to limit self-shadowing acne.
  gpu::DepthStencilState shadow_depth = depth_state(true, gpu::CompareFunction::Less);
  shadow_depth.bias = {.constant = 2, .slope_scale = 2.5F, .clamp = 0.0F};
  // The prepass writes normals into Rgba8Unorm and velocity into the velocity format, in the same
  // order as its attachments when recorded.
  const std::array prepass_formats = {gpu::TextureFormat::Rgba8Unorm, formats.velocity};
  const std::array hdr_format = {formats.hdr};
  const gpu::ColorTargetState hdr{.format = formats.hdr};
  const gpu::ColorTargetState r8{.format = gpu::TextureFormat::R8Unorm};
  // One, One, Add gives destination = source + destination.
  const gpu::BlendComponent add_one_one{gpu::BlendFactor::One, gpu::BlendFactor::One, gpu::BlendOperation::Add};
  // Each upsampled level is added onto the larger level already in the target.
  const gpu::ColorTargetState hdr_additive{.format = formats.hdr, .blend = gpu::BlendState{add_one_one, add_one_one}};

  // The shadow pipeline has no fragment stage or colour targets. The sky uses the main layout, so
  // it can draw in the same pass after the scene with only a pipeline switch. The tonemap pipeline
  // writes Rgba8Unorm, and fxaa writes the surface view format.
  return Pipelines{
      .shadow = scene_pipeline(device, "shadow", pipeline_layouts.shadow, modules.shadow, "vs_shadow", std::nullopt, {},
                               shadow_depth),
      .prepass = scene_pipeline(device, "prepass", pipeline_layouts.prepass, modules.scene, "vs_main", "fs_prepass",
                                prepass_formats, depth_state(true, gpu::CompareFunction::Greater)),
      .main = scene_pipeline(device, "main", pipeline_layouts.main, modules.scene, "vs_main", "fs_main", hdr_format,
                             depth_state(false, gpu::CompareFunction::GreaterEqual)),
      .sky = fullscreen_pipeline(device, "sky", pipeline_layouts.main, modules.scene, "vs_fullscreen", "fs_sky", hdr,
                                 depth_state(false, gpu::CompareFunction::GreaterEqual)),
      .ssao = fullscreen_pipeline(device, "ssao", pipeline_layouts.ssao, modules.ssao, "vs_fullscreen", "fs_ssao", r8),
      .ssao_blur =
          fullscreen_pipeline(device, "ssao-blur", pipeline_layouts.blur, modules.ssao, "vs_fullscreen", "fs_blur", r8),
      .ssr = fullscreen_pipeline(device, "ssr", pipeline_layouts.ssr, modules.temporal, "vs_fullscreen", "fs_ssr", hdr),
      .taa = fullscreen_pipeline(device, "taa", pipeline_layouts.taa, modules.temporal, "vs_fullscreen", "fs_taa", hdr),
      .bloom_down = fullscreen_pipeline(device, "bloom-down", pipeline_layouts.post, modules.post, "vs_fullscreen",
                                        "fs_downsample", hdr),
      .bloom_up = fullscreen_pipeline(device, "bloom-up", pipeline_layouts.post, modules.post, "vs_fullscreen",
                                      "fs_upsample", hdr_additive),
      .tonemap = fullscreen_pipeline(device, "tonemap", pipeline_layouts.tonemap, modules.post, "vs_fullscreen",
                                     "fs_tonemap", {.format = gpu::TextureFormat::Rgba8Unorm}),
      .fxaa = fullscreen_pipeline(device, "fxaa", pipeline_layouts.post, modules.post, "vs_fullscreen", "fs_fxaa",
                                  {.format = formats.surface}),
  };
}

}  // namespace vexa_render::renderer
