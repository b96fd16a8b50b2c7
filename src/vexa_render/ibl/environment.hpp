#pragma once
// The sky's light baked into two cube maps: a specular map whose mips are the
// sky convolved with GGX lobes of rising roughness, and a small irradiance
// map (cosine-weighted, divided by pi). Both come from the same sky code as
// the drawn sky, so the light always matches the background.

#include <cstdint>
#include <glm/vec3.hpp>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"

namespace vexa_render::ibl {

struct Environment {
  gpu::Texture specular;           // "env-specular": env_size², 6 layers, 6 mips
  gpu::TextureView specular_view;  // cube, all mips
  gpu::Texture irradiance;         // "env-irradiance": 16², 6 layers
  gpu::TextureView irradiance_view;

  // Records all 42 passes into one encoder and submits them without waiting:
  // later work on the queue sees finished maps.
  static Environment bake(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat hdr_format,
                          glm::vec3 sun_dir, std::uint32_t env_size, std::uint32_t env_samples);
};

}  // namespace vexa_render::ibl
