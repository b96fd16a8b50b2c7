#pragma once
// Conversions between the stored vectors and glm for code that does math on them.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "vexa_core/math/vec.hpp"

namespace vexa_core {

inline glm::vec2 to_glm(Vec2 v) { return {v.x, v.y}; }
inline glm::vec3 to_glm(Vec3 v) { return {v.x, v.y, v.z}; }
inline glm::quat to_glm(Quat q) { return glm::quat(q.w, q.x, q.y, q.z); }

inline Vec2 from_glm(glm::vec2 v) { return {v.x, v.y}; }
inline Vec3 from_glm(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline Quat from_glm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace vexa_core
