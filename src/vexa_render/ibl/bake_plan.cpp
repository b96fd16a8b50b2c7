/*
 * Builds the ordered list of environment bake passes and maps face texture coordinates to
 * directions. plan_bake walks the cube faces in layer order and emits, per face, one specular pass
 * per mip and then one irradiance pass. Each pass carries that face's axes, the sun direction,
 * roughness and sample count in the 80-byte uniform.
 */
#include "vexa_render/ibl/bake_plan.hpp"

#include <glm/geometric.hpp>

namespace vexa_render::ibl {

glm::vec3 face_direction(const CubeFace& face, glm::vec2 uv) {
  // Maps 0..1 to -1..1: uv (0.25, 1) gives p (-0.5, 1).
  const glm::vec2 p = 2.0F * uv - 1.0F;
  return glm::normalize(face.forward + face.right * p.x + face.down * p.y);
}

std::vector<BakePass> plan_bake(glm::vec3 sun_dir, std::uint32_t env_samples) {
  std::vector<BakePass> passes;
  // 6 faces × (6 mips + 1 irradiance) = 42 passes, so the vector never reallocates.
  passes.reserve(cube_face_count * (specular_mip_count + 1));
  const auto params_for = [&](const CubeFace& face, float roughness, std::uint32_t samples) {
    return BakeParams{glm::vec4(face.right, 0.0F), glm::vec4(face.down, 0.0F), glm::vec4(face.forward, 0.0F),
                      glm::vec4(sun_dir, 0.0F), glm::vec4(roughness, static_cast<float>(samples), 0.0F, 0.0F)};
  };
  for (std::uint32_t face = 0; face < cube_face_count; ++face) {
    for (std::uint32_t mip = 0; mip < specular_mip_count; ++mip) {
      const float roughness = 0.2F * static_cast<float>(mip);
      passes.push_back({BakeTarget::Specular, face, mip, params_for(cube_faces[face], roughness, env_samples)});
    }
    passes.push_back({BakeTarget::Irradiance, face, 0, params_for(cube_faces[face], 1.0F, 2 * env_samples)});
  }
  return passes;
}

}  // namespace vexa_render::ibl
