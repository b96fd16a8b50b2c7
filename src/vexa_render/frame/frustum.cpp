#include "vexa_render/frame/frustum.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

namespace vexa_render::frame {
namespace {

glm::vec4 row(const glm::mat4& m, int k) { return {m[0][k], m[1][k], m[2][k], m[3][k]}; }

}  // namespace

Frustum Frustum::from_view_proj(const glm::mat4& view_proj) {
  const glm::vec4 r0 = row(view_proj, 0);
  const glm::vec4 r1 = row(view_proj, 1);
  const glm::vec4 r2 = row(view_proj, 2);
  const glm::vec4 r3 = row(view_proj, 3);
  // Reversed depth: the far plane is clip z >= 0 and the near plane clip z <= w.
  Frustum frustum{{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2}};
  for (glm::vec4& plane : frustum.planes) {
    plane /= std::max(glm::length(glm::vec3(plane)), 1e-6F);
  }
  return frustum;
}

bool Frustum::contains_sphere(glm::vec3 center, float radius) const {
  for (const glm::vec4& plane : planes) {
    // Written as "not >=" so that a NaN distance counts as outside.
    if (!(glm::dot(glm::vec3(plane), center) + plane.w >= -radius)) return false;
  }
  return true;
}

}  // namespace vexa_render::frame
