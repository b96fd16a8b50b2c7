#pragma once
// Fitting of the cascaded sun-shadow volumes to the camera's view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "vexa_render/frame/camera.hpp"

namespace vexa_render::frame {

inline constexpr std::size_t max_cascades = 4;

struct Cascade {
  glm::mat4 view_proj{1.0F};  // world to light clip space, ordinary 0..1 depth
  float far = 0.0F;           // where the cascade ends, camera-space depth in metres
  float texel = 0.0F;         // shadow-map texel size in metres
  glm::vec3 center{0.0F};     // bounding sphere after texel snapping
  float radius = 0.0F;
};

// At most four cascades, held in place so that a frame allocates nothing.
struct Cascades {
  std::array<Cascade, max_cascades> items{};
  std::size_t count = 0;

  std::span<const Cascade> list() const { return {items.data(), count}; }
};

// One cascade per split (the first four), each ending at its split's distance.
// An empty split list gives no cascade.
Cascades compute_cascades(const Camera& camera, float aspect, glm::vec3 sun_dir, std::span<const float> splits,
                          std::uint32_t resolution);

}  // namespace vexa_render::frame
