#pragma once
// The camera and its matrices. Matrices are column-major and act on column
// vectors; the world is right-handed with +Y up; a camera looks along its local
// -Z; main-view depth is reversed (1 at the near distance, 0 at the far one).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace vexa_render::frame {

struct Camera {
  glm::vec3 eye{0.0F};
  glm::vec3 target{0.0F, 0.0F, -1.0F};
  float fov_y = 1.0F;  // radians
  float near = 0.1F;   // metres
  float far = 1000.0F;

  // Right-handed look-at from eye to target with up +Y. The caller keeps eye
  // and target apart and the view off the vertical.
  glm::mat4 view() const;
  // Right-handed perspective with reversed 0..1 depth for aspect = width / height.
  glm::mat4 proj(float aspect) const;
};

}  // namespace vexa_render::frame
