#pragma once
// The culling volume of a view-projection: six planes with unit normals
// pointing inside; p is inside a plane when dot(normal, p) + d >= 0.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vexa_render::frame {

struct Frustum {
  // Left, right, bottom, top, far, near: (normal x, y, z, distance d).
  std::array<glm::vec4, 6> planes{};

  static Frustum from_view_proj(const glm::mat4& view_proj);
  // A sphere touching a plane from outside at exactly -radius is inside; NaN is outside.
  bool contains_sphere(glm::vec3 center, float radius) const;
};

}  // namespace vexa_render::frame
