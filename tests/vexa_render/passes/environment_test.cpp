// The baked environment on the GPU, judged by what the sky must look like:
// the -Y face sees only the ground below the horizon haze, and the +X face has
// sky in its top row and ground in its bottom row. Pictures of all six faces
// of specular mip 0 are left in the build folder.

#include "vexa_render/ibl/environment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "../gpu_harness.hpp"

namespace vexa_render::test {
namespace {

constexpr std::uint32_t env_size = 32;

class EnvironmentBake : public HeadlessGpu {};

glm::vec3 texel(const gpu::TextureImage& image, std::uint32_t x, std::uint32_t y) {
  return {gpu::float_at(image, x, y, 0), gpu::float_at(image, x, y, 1), gpu::float_at(image, x, y, 2)};
}

TEST_F(EnvironmentBake, GroundBelowSkyAboveOnTheFaces) {
  // The golden-hour sun: dusk factor k = 1 - smoothstep(0.08, 0.55, sun.y).
  const glm::vec3 sun = glm::normalize(glm::vec3(0.62F, 0.24F, -0.48F));
  const float t = (sun.y - 0.08F) / 0.47F;
  const float k = 1.0F - t * t * (3.0F - 2.0F * t);
  const glm::vec3 ground =
      glm::mix(glm::vec3(0.16F, 0.24F, 0.15F), glm::vec3(0.10F, 0.11F, 0.10F), k) * glm::mix(1.1F, 0.6F, k);

  const ibl::Environment environment =
      ibl::Environment::bake(device(), queue(), gpu::TextureFormat::Rgba16Float, sun, env_size, 8);
  const char* names[] = {"+x", "-x", "+y", "-y", "+z", "-z"};
  gpu::TextureImage faces[6];
  for (std::uint32_t face = 0; face < 6; ++face) {
    faces[face] = read_and_save(environment.specular, std::string("environment-face") + names[face], face);
  }
  ASSERT_EQ(faces[3].width, env_size);

  // Every direction of the -Y face points at least 35 degrees down: pure ground.
  for (std::uint32_t y = 0; y < env_size; ++y) {
    for (std::uint32_t x = 0; x < env_size; ++x) {
      const glm::vec3 c = texel(faces[3], x, y);
      ASSERT_NEAR(glm::distance(c, ground), 0.0F, 2e-3F) << x << ", " << y;
    }
  }

  // +X: the bottom row looks down (ground), the top row up into a blue sky.
  glm::vec3 top(0.0F);
  for (std::uint32_t x = 0; x < env_size; ++x) {
    EXPECT_NEAR(glm::distance(texel(faces[0], x, env_size - 1), ground), 0.0F, 2e-3F) << x;
    top += texel(faces[0], x, 0) / static_cast<float>(env_size);
  }
  EXPECT_GT(glm::distance(top, ground), 0.1F);
  EXPECT_GT(top.b, top.r) << "sky blue above";
  EXPECT_GT(top.b, ground.b + 0.1F);
}

}  // namespace
}  // namespace vexa_render::test
