// The environment bake's plan: 42 passes in face order, each face's six
// specular mips at rising roughness, then its irradiance pass with twice the
// samples; and the face axes, which must agree with how cube maps are sampled.

#include "vexa_render/ibl/bake_plan.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace vexa_render::ibl {
namespace {

TEST(BakePlan, FortyTwoPassesInFaceOrder) {
  const glm::vec3 sun = glm::normalize(glm::vec3(0.62F, 0.24F, -0.48F));
  const auto passes = plan_bake(sun, 96);
  ASSERT_EQ(passes.size(), 42U);
  for (std::uint32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    for (std::uint32_t mip = 0; mip < 6; ++mip) {
      const BakePass& pass = passes[face * 7 + mip];
      EXPECT_EQ(pass.target, BakeTarget::Specular);
      EXPECT_EQ(pass.face, face);
      EXPECT_EQ(pass.mip, mip);
      EXPECT_FLOAT_EQ(pass.params.params.x, 0.2F * static_cast<float>(mip));
      EXPECT_EQ(pass.params.params.y, 96.0F);
    }
    const BakePass& irradiance = passes[face * 7 + 6];
    EXPECT_EQ(irradiance.target, BakeTarget::Irradiance);
    EXPECT_EQ(irradiance.mip, 0U);
    EXPECT_EQ(irradiance.params.params, glm::vec4(1.0F, 192.0F, 0.0F, 0.0F));
    EXPECT_EQ(irradiance.params.sun_dir, glm::vec4(sun, 0.0F));
    EXPECT_EQ(irradiance.params.forward, glm::vec4(cube_faces[face].forward, 0.0F));
  }
  EXPECT_EQ(plan_bake(sun, 48).back().params.params.y, 96.0F);
}

// Cube maps are sampled by the major axis of a direction; the other two
// coordinates pick the texel, row 0 at the top. Each face's centre must look
// along its own axis, and its top-left texel must be the one a sampler finds
// for that direction: +X and -X have -Y down, +Y has +Z down, -Y has -Z down.
TEST(BakePlan, FaceAxesMatchCubeSampling) {
  const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The direction of texture coordinate (0, 0) of each face, from the cube-map
  // face selection rules (s, t) = ((sc / |ma| + 1) / 2, (tc / |ma| + 1) / 2).
  const glm::vec3 top_left[] = {{1, 1, 1}, {-1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, -1}};
  for (std::uint32_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    const glm::vec3 centre = face_direction(cube_faces[face], {0.5F, 0.5F});
    EXPECT_NEAR(glm::distance(centre, axes[face]), 0.0F, 1e-6F);
    const glm::vec3 corner = face_direction(cube_faces[face], {0.0F, 0.0F});
    EXPECT_NEAR(glm::distance(corner, glm::normalize(top_left[face])), 0.0F, 1e-6F);
  }
}

}  // namespace
}  // namespace vexa_render::ibl
