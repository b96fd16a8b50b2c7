#pragma once
// The GPU side of the UI: the pipeline, the glyph atlas texture, the uniform
// and the vertex buffer. Once per frame, after the last scene pass, it writes
// the painter's pending glyphs into the atlas and draws all recorded vertices
// onto the surface in one call.

#include <cstdint>

#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_render::ui {

inline constexpr std::uint32_t initial_vertex_capacity = 4096;

class UiPass {
 public:
  // The atlas starts cleared: GL gives no zeroed textures.
  UiPass(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat surface_format);

  // Uploads pending glyphs, then draws the painter's vertices onto `target`
  // (loading what is there) and empties the painter's vertex list.
  void draw(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
            const gpu::TextureView& target, UiPainter& painter);

  std::uint32_t vertex_capacity() const { return vertex_capacity_; }
  const gpu::Texture& atlas() const { return atlas_; }

 private:
  void clear_atlas(const gpu::Queue& queue);

  gpu::RenderPipeline pipeline_;
  gpu::BindGroup bind_group_;
  gpu::Buffer frame_buffer_;
  gpu::Buffer vertex_buffer_;
  std::uint32_t vertex_capacity_ = initial_vertex_capacity;
  gpu::Texture atlas_;
};

// The vertex buffer's capacity for a frame of `count` vertices: the current
// one when enough, else the smallest power of two >= count.
std::uint32_t grown_vertex_capacity(std::uint32_t capacity, std::size_t count);

}  // namespace vexa_render::ui
