#pragma once
// The vector sums done on the stored float vectors themselves, for code that
// does too little math to convert to glm (math/glm_convert.hpp). One home, so
// that every area rounds a sum the same way.

#include <cmath>

#include "vexa_core/math/vec.hpp"

namespace vexa_core {

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, Vec3 a) { return a * s; }
constexpr Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
constexpr Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// `a` moved towards `b` by `f` (0 gives `a`, 1 gives `b`).
constexpr Vec3 mix(Vec3 a, Vec3 b, float f) { return a + (b - a) * f; }

}  // namespace vexa_core
