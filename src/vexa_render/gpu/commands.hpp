#pragma once
// Command encoders and render passes. GL has no command buffers, so commands
// run on the context as they are recorded and submit flushes them; the order of
// work is the order of recording, which is what every frame here relies on.
// One encoder records at a time, and one pass at a time within it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "vexa_render/gpu/descriptors.hpp"
#include "vexa_render/gpu/objects.hpp"

namespace vexa_render::gpu {

namespace detail {
struct DeviceState;
struct PassState;
}  // namespace detail

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::shared_ptr<detail::DeviceState> device) : device_(std::move(device)) {}

 private:
  friend class Queue;
  std::shared_ptr<detail::DeviceState> device_;
};

class RenderPass;

class CommandEncoder {
 public:
  CommandEncoder() = default;
  CommandEncoder(std::shared_ptr<detail::DeviceState> device, std::string_view label);
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  // The pass must end (RenderPass::end or its destruction) before the encoder
  // records anything else.
  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);

  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                             std::uint64_t destination_offset, std::uint64_t size);
  // Writes the results of queries [first, first + count) as little-endian u64
  // ticks into destination at offset, on the GPU: the CPU does not wait.
  void resolve_query_set(const QuerySet& query_set, std::uint32_t first, std::uint32_t count,
                         const Buffer& destination, std::uint64_t destination_offset);

  CommandBuffer finish();

 private:
  std::shared_ptr<detail::DeviceState> device_;
  bool open_ = false;
};

class RenderPass {
 public:
  RenderPass() = default;
  RenderPass(std::shared_ptr<detail::DeviceState> device, const RenderPassDescriptor& descriptor);
  RenderPass(RenderPass&&) noexcept;
  RenderPass& operator=(RenderPass&&) noexcept;
  ~RenderPass();

  // Applies the pipeline's whole fixed-function state (culling, depth, bias,
  // blending, write masks) and its vertex layout.
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0);

  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);

  void end();

 private:
  std::shared_ptr<detail::DeviceState> device_;
  detail::PassState* state_ = nullptr;  // the device's reusable pass state
};

}  // namespace vexa_render::gpu
