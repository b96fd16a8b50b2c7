/*
 * Manages the frame's single instance buffer. reserve_for must run before upload: it replaces the
 * buffer with a power-of-two size when the main and shadow instances together no longer fit.
 * upload then writes every main list followed by every shadow list back to back, converting each
 * instance to origin-relative form through the reused staging vector.
 */
#include "vexa_render/renderer/instances.hpp"

#include <bit>
#include <limits>
#include <span>

namespace vexa_render::renderer {

gpu::Buffer create_instance_buffer(const gpu::Device& device, std::uint32_t count) {
  // The size is computed in 64 bits so that a large count times the record size does not wrap
  // around in 32 bits.
  return device.create_buffer(
      {"instances", std::uint64_t{count} * sizeof(DrawInstance), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
}

std::uint32_t grown_instance_capacity(std::uint32_t capacity, std::size_t total) {
  // For example, capacity 256 with total 200 stays at 256, while total 300 grows to 512.
  if (total <= capacity) return capacity;
  // Beyond 2^31 records the buffer could not be addressed anyway; the limit keeps bit_ceil defined.
  constexpr std::size_t largest = std::size_t{1} << 31;
  return static_cast<std::uint32_t>(std::bit_ceil(std::min(total, largest)));
}

InstanceBuffer InstanceBuffer::create(const gpu::Device& device, std::uint32_t count) {
  return InstanceBuffer{create_instance_buffer(device, count), count, {}};
}

bool InstanceBuffer::reserve_for(const gpu::Device& device, const DrawList& list) {
  // Main and shadow instances share one buffer, so both lengths count toward the size.
  const std::uint32_t needed = grown_instance_capacity(capacity, list.len() + list.shadow_len());
  if (needed == capacity) return false;
  // The old buffer and its contents are dropped. This is fine because upload rewrites everything
  // each frame.
  buffer = create_instance_buffer(device, needed);
  capacity = needed;
  return true;
}

void InstanceBuffer::upload(const gpu::Queue& queue, const DrawList& list, glm::vec3 origin) {
  std::uint64_t offset = 0;
  const auto upload_list = [&](const std::vector<DrawInstance>& instances) {
    // staging keeps its allocation across lists and frames, so steady frames do not reallocate.
    staging.clear();
    for (const DrawInstance& instance : instances) staging.push_back(instance.relative_to(origin));
    queue.write_buffer(buffer, offset, std::as_bytes(std::span(staging)));
    // The offset advances by each list's byte size, so the lists lie contiguously in the order
    // main by kind, then shadow by kind. The buffer layout depends on this order.
    offset += staging.size() * sizeof(DrawInstance);
  };
  for (const auto& instances : list.main) upload_list(instances);
  for (const auto& instances : list.shadow) upload_list(instances);
}

}  // namespace vexa_render::renderer
