#pragma once
// The one instance buffer of the frame: every main instance by kind, then every
// shadow-caster instance by kind, relative to the render origin. It grows to
// the next power of two when a frame needs more room and never shrinks.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_render::renderer {

inline constexpr std::uint32_t initial_instance_capacity = 256;

// The "instances" buffer for count records: usage vertex and copy destination.
gpu::Buffer create_instance_buffer(const gpu::Device& device, std::uint32_t count);

// The capacity a frame of `total` instances needs: the current one when it is
// enough, else the smallest power of two >= total (1 for total <= 1).
std::uint32_t grown_instance_capacity(std::uint32_t capacity, std::size_t total);

struct InstanceBuffer {
  gpu::Buffer buffer;
  std::uint32_t capacity = 0;
  std::vector<DrawInstance> staging;  // reused every frame

  static InstanceBuffer create(const gpu::Device& device, std::uint32_t count = initial_instance_capacity);

  // Replaces the buffer by a larger one when the list does not fit (contents are
  // not kept: every frame rewrites them). Returns true when it grew.
  bool reserve_for(const gpu::Device& device, const DrawList& list);

  // Writes the ten lists, main then shadow, each in kind order, taken relative
  // to the origin; also empty lists, as one write each.
  void upload(const gpu::Queue& queue, const DrawList& list, glm::vec3 origin);
};

}  // namespace vexa_render::renderer
