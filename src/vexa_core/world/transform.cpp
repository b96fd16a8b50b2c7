/*
 * Turns a placement into a column-major model matrix: the quaternion expands to rotation columns,
 * each scaled by its own scale axis, with the translation as the last column.
 */
#include "vexa_core/world/transform.hpp"

namespace vexa_core::world {

glm::mat4 Transform::matrix() const {
  const auto [x, y, z, w] = rotation;
  // Doubling once here puts the formula's factor 2 into every product, e.g. xx = 2x².
  const float x2 = x + x;
  const float y2 = y + y;
  const float z2 = z + z;
  const float xx = x * x2;
  const float yy = y * y2;
  const float zz = z * z2;
  const float xy = x * y2;
  const float xz = x * z2;
  const float yz = y * z2;
  const float wx = w * x2;
  const float wy = w * y2;
  const float wz = w * z2;

  glm::mat4 result(1.0F);
  result[0] = glm::vec4(1.0F - (yy + zz), xy + wz, xz - wy, 0.0F) * scale.x;
  result[1] = glm::vec4(xy - wz, 1.0F - (xx + zz), yz + wx, 0.0F) * scale.y;
  result[2] = glm::vec4(xz + wy, yz - wx, 1.0F - (xx + yy), 0.0F) * scale.z;
  result[3] = glm::vec4(translation.x, translation.y, translation.z, 1.0F);
  return result;
}

}  // namespace vexa_core::world
