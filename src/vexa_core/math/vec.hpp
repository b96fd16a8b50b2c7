#pragma once
// Small plain vectors of 32-bit floats, the form in which world values are
// stored and sent. Math-heavy code converts them to glm (math/glm_convert.hpp).

#include <compare>

namespace vexa_core {

struct Vec2 {
  float x = 0.0F;
  float y = 0.0F;
  friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// A quaternion as x, y, z, w; the default is the identity rotation.
struct Quat {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
  float w = 1.0F;
  friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

// Linear red, green, blue.
using Rgb = Vec3;

}  // namespace vexa_core
