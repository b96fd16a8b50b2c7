/*
 * Builds the view and reversed-depth perspective matrices row by row.
 */
#include "vexa_render/frame/camera.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace vexa_render::frame {
namespace {

// glm indexes [column][row]; the formulas below are written as rows.
void set_row(glm::mat4& m, int row, float a, float b, float c, float d) {
  m[0][row] = a;
  m[1][row] = b;
  m[2][row] = c;
  m[3][row] = d;
}

}  // namespace

glm::mat4 Camera::view() const {
  const glm::vec3 f = glm::normalize(target - eye);
  const glm::vec3 s = glm::normalize(glm::cross(f, glm::vec3(0.0F, 1.0F, 0.0F)));
  // u needs no normalising: s and f are orthogonal unit vectors.
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 m(0.0F);
  set_row(m, 0, s.x, s.y, s.z, -glm::dot(s, eye));
  set_row(m, 1, u.x, u.y, u.z, -glm::dot(u, eye));
  // The third row is -f, so the camera looks down its local -Z.
  set_row(m, 2, -f.x, -f.y, -f.z, glm::dot(f, eye));
  set_row(m, 3, 0.0F, 0.0F, 0.0F, 1.0F);
  return m;
}

glm::mat4 Camera::proj(float aspect) const {
  // h is the cotangent of half the vertical field of view.
  const float h = std::cos(fov_y / 2.0F) / std::sin(fov_y / 2.0F);
  const float w = h / aspect;
  const float r = near / (far - near);
  glm::mat4 m(0.0F);
  set_row(m, 0, w, 0.0F, 0.0F, 0.0F);
  set_row(m, 1, 0.0F, h, 0.0F, 0.0F);
  // Depth is r(z + far) / -z with r = near / (far - near): z = -near gives 1 and z = -far gives 0.
  set_row(m, 2, 0.0F, 0.0F, r, r * far);
  set_row(m, 3, 0.0F, 0.0F, -1.0F, 0.0F);
  return m;
}

}  // namespace vexa_render::frame
