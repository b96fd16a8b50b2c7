#pragma once
// The rotation of a body or a vehicle facing a heading: a turn about +Y, the
// only rotation the movers and the simulation give their bodies.

#include <cmath>

#include "vexa_core/math/vec.hpp"

namespace vexa_core {

// The rotation of `yaw` radians about +Y.
inline Quat yaw_rotation(float yaw) { return {0.0F, std::sin(yaw * 0.5F), 0.0F, std::cos(yaw * 0.5F)}; }

// `offset` turned by `yaw` about +Y, as yaw_rotation(yaw) would turn it.
inline Vec3 turned(Vec3 offset, float yaw) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  return {c * offset.x + s * offset.z, offset.y, -s * offset.x + c * offset.z};
}

}  // namespace vexa_core
