#include "vexa_render/frame/cascades.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace vexa_render::frame {
namespace {

// How far beyond a cascade's sphere (towards the sun) casters still count.
constexpr float caster_reach = 120.0F;

void set_row(glm::mat4& m, int row, glm::vec3 xyz, float w) {
  m[0][row] = xyz.x;
  m[1][row] = xyz.y;
  m[2][row] = xyz.z;
  m[3][row] = w;
}

// Right-handed look-to along f from eye (f is used as given, not normalised).
glm::mat4 look_to(glm::vec3 eye, glm::vec3 f, glm::vec3 up) {
  const glm::vec3 s = glm::normalize(glm::cross(f, up));
  const glm::vec3 u = glm::cross(s, f);
  glm::mat4 m(0.0F);
  set_row(m, 0, s, -glm::dot(s, eye));
  set_row(m, 1, u, -glm::dot(u, eye));
  set_row(m, 2, -f, glm::dot(f, eye));
  set_row(m, 3, glm::vec3(0.0F), 1.0F);
  return m;
}

// Right-handed orthographic box with 0..1 depth.
glm::mat4 orthographic(float left, float right, float bottom, float top, float near, float far) {
  glm::mat4 m(0.0F);
  set_row(m, 0, {2.0F / (right - left), 0.0F, 0.0F}, -(right + left) / (right - left));
  set_row(m, 1, {0.0F, 2.0F / (top - bottom), 0.0F}, -(top + bottom) / (top - bottom));
  set_row(m, 2, {0.0F, 0.0F, -1.0F / (far - near)}, -near / (far - near));
  set_row(m, 3, glm::vec3(0.0F), 1.0F);
  return m;
}

// min and max that return the other operand when one is NaN.
float min_ignoring_nan(float a, float b) { return std::fmin(a, b); }
float max_ignoring_nan(float a, float b) { return std::fmax(a, b); }

}  // namespace

Cascades compute_cascades(const Camera& camera, float aspect, glm::vec3 sun_dir, std::span<const float> splits,
                          std::uint32_t resolution) {
  Cascades cascades;
  const std::size_t count = std::min(splits.size(), max_cascades);
  const glm::mat4 inverse_view = glm::inverse(camera.view());
  const float tan_y = std::tan(camera.fov_y / 2.0F);
  const float tan_x = aspect * tan_y;

  const glm::vec3 up = std::fabs(sun_dir.y) > 0.99F ? glm::vec3(1.0F, 0.0F, 0.0F) : glm::vec3(0.0F, 1.0F, 0.0F);
  const glm::mat4 light = look_to(glm::vec3(0.0F), -sun_dir, up);
  const glm::mat4 inverse_light = glm::inverse(light);

  float near = camera.near;
  for (std::size_t i = 0; i < count; ++i) {
    float far = min_ignoring_nan(splits[i], camera.far);
    far = max_ignoring_nan(far, near + 0.1F);

    constexpr std::array<glm::vec2, 4> corners_xy = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    std::array<glm::vec3, 8> corners{};
    std::size_t c = 0;
    for (const float d : {near, far}) {
      for (const glm::vec2 xy : corners_xy) {
        corners[c++] = glm::vec3(inverse_view * glm::vec4(xy.x * tan_x * d, xy.y * tan_y * d, -d, 1.0F));
      }
    }
    glm::vec3 center(0.0F);
    for (const glm::vec3& corner : corners) center += corner;
    center /= 8.0F;
    float radius = 0.0F;
    for (const glm::vec3& corner : corners) radius = std::max(radius, glm::distance(center, corner));
    // Steps of 1/16 m keep the volume's size steady while the camera turns.
    radius = std::ceil(radius * 16.0F) / 16.0F;
    const float texel = 2.0F * radius / static_cast<float>(resolution);

    // Whole texels in light space, so shadow edges do not crawl as the camera moves.
    glm::vec4 q = light * glm::vec4(center, 1.0F);
    q.x = std::floor(q.x / texel) * texel;
    q.y = std::floor(q.y / texel) * texel;
    center = glm::vec3(inverse_light * q);

    const glm::vec3 eye = center + sun_dir * (radius + caster_reach);
    const glm::mat4 view = look_to(eye, -sun_dir, up);
    const glm::mat4 proj = orthographic(-radius, radius, -radius, radius, 0.0F, 2.0F * radius + caster_reach);
    cascades.items[cascades.count++] = Cascade{proj * view, far, texel, center, radius};
    near = far;
  }
  return cascades;
}

}  // namespace vexa_render::frame
