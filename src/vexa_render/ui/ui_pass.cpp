/*
 * Builds the UI pipeline, a 1024 × 1024 single-channel glyph atlas, a uniform holding the screen
 * size and a vertex buffer that only grows, then drains a UiPainter once per frame. The painter is
 * the shared state: draw writes and empties its pending uploads and its vertex list, so whatever
 * is recorded between two draws makes one frame. Within draw, the atlas clear comes before the
 * glyph uploads, or newly packed glyphs would be wiped, and the vertex buffer is grown before it
 * is written.
 */
#include "vexa_render/ui/ui_pass.hpp"

#include <array>
#include <bit>
#include <span>
#include <vector>

#include "vexa_render/shaders/module.hpp"

namespace vexa_render::ui {
namespace {

using gpu::VertexAttribute;
using gpu::VertexFormat;

// Each offset equals the offsetof asserted for UiVertex (0, 8, 16, 32, 48), so a change to that
// struct needs this table changed with it.
constexpr std::array<VertexAttribute, 5> vertex_attributes = {{
    {VertexFormat::Float32x2, 0, 0},   // position
    {VertexFormat::Float32x2, 8, 1},   // uv
    {VertexFormat::Float32x4, 16, 2},  // color
    {VertexFormat::Float32x4, 32, 3},  // shape
    {VertexFormat::Float32x2, 48, 4},  // params
}};

gpu::Buffer make_vertex_buffer(const gpu::Device& device, std::uint32_t capacity) {
  // The size is worked out in 64 bits as capacity × 56 bytes; CopyDst lets draw fill it with queue
  // writes.
  return device.create_buffer({.label = "ui-vertices",
                               .size = std::uint64_t{capacity} * sizeof(UiVertex),
                               .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
}

}  // namespace

// Only grows, never shrinks: capacity 4096 with 3000 vertices stays 4096, while 5000 vertices give
// bit_ceil(5000) = 8192.
std::uint32_t grown_vertex_capacity(std::uint32_t capacity, std::size_t count) {
  if (count <= capacity) return capacity;
  return static_cast<std::uint32_t>(std::bit_ceil(count));
}

UiPass::UiPass(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat surface_format) {
  const std::array pieces = {shaders::source("ui.glsl")};
  const gpu::ShaderModule module = shaders::module(device, "ui", pieces);
  // Binding 0, the frame uniform, is read by the vertex stage; bindings 1 and 2, the atlas and its
  // sampler, by the fragment stage, matching the bind group entries built below.
  const std::array layout_entries = {
      gpu::BindGroupLayoutEntry{
          .binding = 0, .visibility = gpu::ShaderStage::Vertex, .type = gpu::UniformBufferBinding{}},
      gpu::BindGroupLayoutEntry{.binding = 1,
                                .visibility = gpu::ShaderStage::Fragment,
                                .type = gpu::TextureBinding{.sample_type = gpu::TextureSampleType::Float}},
      gpu::BindGroupLayoutEntry{.binding = 2,
                                .visibility = gpu::ShaderStage::Fragment,
                                .type = gpu::SamplerBinding{.type = gpu::SamplerBindingType::Filtering}},
  };
  const gpu::BindGroupLayout group_layout = device.create_bind_group_layout({.label = "ui", .entries = layout_entries});
  const std::array group_layouts = {group_layout};
  const gpu::PipelineLayout pipeline_layout =
      device.create_pipeline_layout({.label = "ui", .bind_group_layouts = group_layouts});

  const std::array buffers = {gpu::VertexBufferLayout{
      .array_stride = sizeof(UiVertex), .step_mode = gpu::VertexStepMode::Vertex, .attributes = vertex_attributes}};
  // Premultiplied alpha: source × 1 + destination × (1 - source alpha).
  const gpu::BlendComponent premultiplied{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha,
                                          gpu::BlendOperation::Add};
  // The same factors for colour and alpha, so the surface's alpha is blended like its colour.
  const std::array targets = {
      gpu::ColorTargetState{.format = surface_format, .blend = gpu::BlendState{premultiplied, premultiplied}}};
  pipeline_ = device.create_render_pipeline({
      .label = "ui",
      .layout = pipeline_layout,
      .vertex = {.module = module, .entry_point = "vs_ui", .buffers = buffers},
      .primitive = {.topology = gpu::PrimitiveTopology::TriangleList, .cull_mode = gpu::CullMode::None},
      .fragment = gpu::FragmentState{.module = module, .entry_point = "fs_ui", .targets = targets},
  });

  // One byte per texel, matching Upload bitmaps of width × height bytes, so an upload's
  // bytes_per_row is simply its width.
  atlas_ = device.create_texture({.label = "ui-atlas",
                                  .size = {atlas_size, atlas_size, 1},
                                  .format = gpu::TextureFormat::R8Unorm,
                                  .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  clear_atlas(queue);
  frame_buffer_ = device.create_buffer(
      {.label = "ui-frame", .size = sizeof(UiFrame), .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  const gpu::Sampler sampler = device.create_sampler({.label = "ui",
                                                      .mag_filter = gpu::FilterMode::Linear,
                                                      .min_filter = gpu::FilterMode::Linear,
                                                      .mipmap_filter = gpu::FilterMode::Nearest,
                                                      .lod_min_clamp = 0.0F,
                                                      .lod_max_clamp = 32.0F});
  const std::array entries = {
      gpu::BindGroupEntry{.binding = 0, .resource = gpu::BufferBinding{.buffer = frame_buffer_}},
      gpu::BindGroupEntry{.binding = 1, .resource = atlas_.create_view()},
      gpu::BindGroupEntry{.binding = 2, .resource = sampler},
  };
  bind_group_ = device.create_bind_group({.label = "ui", .layout = group_layout, .entries = entries});
  vertex_buffer_ = make_vertex_buffer(device, vertex_capacity_);
}

void UiPass::clear_atlas(const gpu::Queue& queue) {
  // 1024 × 1024 = 1,048,576 zero bytes, one per texel, written in a single call.
  const std::vector<std::byte> zeros(std::size_t{atlas_size} * atlas_size);
  queue.write_texture({.texture = atlas_}, zeros, {.bytes_per_row = atlas_size}, {atlas_size, atlas_size, 1});
}

void UiPass::draw(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                  const gpu::TextureView& target, UiPainter& painter) {
  // Must run before the uploads: a restarted atlas packs new glyphs over old ones, and clearing
  // after them would erase those glyphs.
  if (painter.take_atlas_cleared()) clear_atlas(queue);
  for (const Upload& upload : painter.uploads()) {
    queue.write_texture({.texture = atlas_, .origin = {upload.x, upload.y, 0}}, std::as_bytes(std::span(upload.bitmap)),
                        {.bytes_per_row = upload.width}, {upload.width, upload.height, 1});
  }
  // Without this the same bitmaps would be written again next frame.
  painter.clear_uploads();

  std::vector<UiVertex>& vertices = painter.vertices();
  // No vertices means no render pass at all; glyphs uploaded above still stay in the atlas for
  // later frames.
  if (vertices.empty()) return;
  // A new buffer replaces the old one, losing its contents, which is harmless because the whole
  // vertex list is written into it every frame.
  if (const std::uint32_t capacity = grown_vertex_capacity(vertex_capacity_, vertices.size());
      capacity != vertex_capacity_) {
    vertex_capacity_ = capacity;
    vertex_buffer_ = make_vertex_buffer(device, capacity);
  }
  queue.write_buffer(vertex_buffer_, 0, std::as_bytes(std::span(vertices)));
  // The uniform carries the painter's screen size, which set_screen keeps at least 1 × 1; the
  // padding is written as zero.
  const UiFrame frame{painter.screen(), {0.0F, 0.0F}};
  queue.write_buffer(frame_buffer_, 0, std::as_bytes(std::span(&frame, 1)));

  // Load keeps what the scene passes drew, so the UI is blended over it rather than over a cleared
  // target.
  const std::array attachments = {
      gpu::RenderPassColorAttachment{.view = target, .load = gpu::LoadOp::Load, .store = gpu::StoreOp::Store}};
  gpu::RenderPass pass = encoder.begin_render_pass({.label = "ui", .color_attachments = attachments});
  pass.set_pipeline(pipeline_);
  pass.set_bind_group(0, bind_group_);
  pass.set_vertex_buffer(0, vertex_buffer_);
  // One draw of every recorded vertex, rectangles and glyphs alike, from the start of the buffer.
  pass.draw(static_cast<std::uint32_t>(vertices.size()), 1);
  pass.end();
  // The list keeps its storage for the next frame.
  vertices.clear();
}

}  // namespace vexa_render::ui
