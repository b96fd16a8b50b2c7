#pragma once
// The placement of an object: translation, rotation, scale (also the wire order).

#include <glm/mat4x4.hpp>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::world {

struct Transform {
  Vec3 translation;
  Quat rotation;  // unit quaternion; identity by default
  Vec3 scale{1.0F, 1.0F, 1.0F};

  friend constexpr bool operator==(const Transform&, const Transform&) = default;

  // Column-major model matrix: scale first, then rotate, then translate. The
  // quaternion is used as stored, without normalising it.
  glm::mat4 matrix() const;
};

}  // namespace vexa_core::world
