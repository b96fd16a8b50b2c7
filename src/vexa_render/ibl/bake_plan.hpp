#pragma once
// What the environment bake renders, as data: the cube faces' axes, the
// per-pass uniform, and the 42 passes in their order (six specular mips and
// one irradiance pass per face).

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace vexa_render::ibl {

inline constexpr std::uint32_t cube_face_count = 6;
inline constexpr std::uint32_t specular_mip_count = 6;  // roughness 0.2 per level
inline constexpr std::uint32_t irradiance_size = 16;

// The direction through texture coordinate (u, v), 0..1 from the top-left, is
// normalize(forward + right (2u - 1) + down (2v - 1)).
struct CubeFace {
  glm::vec3 right;
  glm::vec3 down;
  glm::vec3 forward;
};

// Layers +X, -X, +Y, -Y, +Z, -Z.
inline constexpr std::array<CubeFace, cube_face_count> cube_faces = {{
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
}};

glm::vec3 face_direction(const CubeFace& face, glm::vec2 uv);

// The uniform of one bake pass ("bake-params"), five vec4.
struct BakeParams {
  glm::vec4 right;
  glm::vec4 down;
  glm::vec4 forward;
  glm::vec4 sun_dir;
  glm::vec4 params;  // roughness, sample count, 0, 0
};
static_assert(sizeof(BakeParams) == 80);

enum class BakeTarget : std::uint8_t { Specular, Irradiance };

struct BakePass {
  BakeTarget target;
  std::uint32_t face;
  std::uint32_t mip;
  BakeParams params;
};

// Per face in order: specular mips 0..5 with roughness 0.2 m and env_samples,
// then the irradiance map with 2 × env_samples (its roughness field 1, unread).
std::vector<BakePass> plan_bake(glm::vec3 sun_dir, std::uint32_t env_samples);

}  // namespace vexa_render::ibl
