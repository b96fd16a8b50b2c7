#pragma once
// Point lights as the shell hands them in and as the frame uniform holds them.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vexa_render::frame {

struct PointLight {
  glm::vec3 position{0.0F};
  glm::vec3 color{0.0F};  // linear RGB with the intensity folded in
  float radius = 0.0F;    // metres of effect
};

// The uniform layout of a light (the shaders' PointLight struct).
struct GpuLight {
  glm::vec4 position{0.0F};  // xyz relative to the render origin, w radius
  glm::vec4 color{0.0F};     // rgb, w 0
};
static_assert(sizeof(GpuLight) == 32);

}  // namespace vexa_render::frame
