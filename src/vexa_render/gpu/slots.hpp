#pragma once
// How bind groups reach OpenGL. WebGPU addresses a resource by (group, binding);
// GL has flat tables of uniform-buffer slots and texture units. Each (group,
// binding) owns the slot group × 16 + binding in both tables, so a shader names
// its resources with VEXA_BINDING(group, binding) in a layout qualifier:
//
//   layout(std140, binding = VEXA_BINDING(0, 0)) uniform FrameBlock { ... } frame;
//   layout(binding = VEXA_BINDING(1, 2)) uniform samplerCube env_specular;
//
// A sampler binding has no GLSL declaration of its own: GL samples through
// combined samplers, so each texture binding is sampled with the sampler its
// bind-group layout pairs it with (BindGroupLayoutEntry::sampler).

#include <cstdint>

namespace vexa_render::gpu {

inline constexpr std::uint32_t max_bind_groups = 4;
inline constexpr std::uint32_t max_bindings_per_group = 16;

constexpr std::uint32_t gl_slot(std::uint32_t group, std::uint32_t binding) {
  return group * max_bindings_per_group + binding;
}

}  // namespace vexa_render::gpu
