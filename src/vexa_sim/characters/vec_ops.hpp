#pragma once
// The few vector sums the character code needs, on the stored float vectors.

#include <cmath>

#include "vexa_core/math/vec.hpp"

namespace vexa_sim::vec {

using vexa_core::Vec3;

inline Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 scaled(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
inline bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// `offset` turned by `yaw` about +Y (the rotation (0, sin(yaw/2), 0, cos(yaw/2))).
inline Vec3 turned(Vec3 offset, float yaw) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  return {c * offset.x + s * offset.z, offset.y, -s * offset.x + c * offset.z};
}

}  // namespace vexa_sim::vec
