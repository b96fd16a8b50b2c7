/*
 * Turns a frame counter into a sub-pixel jitter and a camera position into a grid-snapped render
 * origin.
 */
#include "vexa_render/frame/temporal.hpp"

#include <cmath>

namespace vexa_render::frame {
namespace {

float radical_inverse(std::uint32_t index, std::uint32_t base) {
  float result = 0.0F;
  float digit_weight = 1.0F / static_cast<float>(base);
  while (index > 0) {
    result += static_cast<float>(index % base) * digit_weight;
    index /= base;
    digit_weight /= static_cast<float>(base);
  }
  return result;
}

}  // namespace

glm::vec2 jitter_offset(std::uint32_t frame) {
  // Frame 0 gives index 1, radical inverses 0.5 and 1/3, so offset (0, -0.167); the +1 skips index
  // 0, which would always give (-0.5, -0.5).
  const std::uint32_t index = frame % 8 + 1;
  return {radical_inverse(index, 2) - 0.5F, radical_inverse(index, 3) - 0.5F};
}

glm::vec3 render_origin(glm::vec3 position) {
  constexpr float cell = 256.0F;
  return {std::round(position.x / cell) * cell, std::round(position.y / cell) * cell,
          std::round(position.z / cell) * cell};
}

}  // namespace vexa_render::frame
