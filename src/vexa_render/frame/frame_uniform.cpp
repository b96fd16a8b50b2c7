/*
 * Copies the shell's point lights into the uniform's fixed light array, converting each to the
 * shaders' vec4 layout.
 */
#include "vexa_render/frame/frame_uniform.hpp"

#include <algorithm>

namespace vexa_render::frame {

std::size_t FrameUniform::set_lights(std::span<const PointLight> list) {
  const std::size_t count = std::min(list.size(), max_lights);
  for (std::size_t i = 0; i < count; ++i) {
    // The radius rides in the w component that the vec3 position leaves free.
    lights[i].position = glm::vec4(list[i].position, list[i].radius);
    lights[i].color = glm::vec4(list[i].color, 0.0F);
  }
  return count;
}

}  // namespace vexa_render::frame
