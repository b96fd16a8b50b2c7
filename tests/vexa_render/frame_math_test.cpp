// Frame mathematics: matrices against hand-computed values, the frustum's
// sphere test at its edges, jitter, render origin, lights, cascades and the
// byte layout of the frame uniform.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "vexa_render/frame/camera.hpp"
#include "vexa_render/frame/cascades.hpp"
#include "vexa_render/frame/frame_uniform.hpp"
#include "vexa_render/frame/frustum.hpp"
#include "vexa_render/frame/temporal.hpp"

namespace vexa_render::frame {
namespace {

// A float value of pi, so pi / 2 gives the 90° fields of view used below.
constexpr float pi = 3.14159265F;

// Returns clip-space coordinates without the perspective divide; callers divide z by w themselves.
glm::vec4 clip_of(const glm::mat4& m, glm::vec3 p) { return m * glm::vec4(p, 1.0F); }

// The eye at (1, 2, 3) looks at (1, 2, -7), exactly 10 units along -Z, so the target must map to
// (0, 0, -10) and the eye to the origin.
TEST(Camera, ViewPutsTheTargetAlongMinusZ) {
  const Camera camera{{1, 2, 3}, {1, 2, -7}, pi / 2, 0.1F, 100.0F};
  const glm::mat4 view = camera.view();
  const glm::vec4 target = view * glm::vec4(camera.target, 1.0F);
  EXPECT_NEAR(target.x, 0.0F, 1e-5F);
  EXPECT_NEAR(target.y, 0.0F, 1e-5F);
  EXPECT_NEAR(target.z, -10.0F, 1e-5F);
  const glm::vec4 eye = view * glm::vec4(camera.eye, 1.0F);
  EXPECT_NEAR(glm::length(glm::vec3(eye)), 0.0F, 1e-5F);
  // +Y stays up and +X stays right when looking along -Z.
  const glm::vec4 above = view * glm::vec4(1, 3, -7, 1);
  EXPECT_NEAR(above.y, 1.0F, 1e-5F);
  const glm::vec4 right = view * glm::vec4(2, 2, -7, 1);
  EXPECT_NEAR(right.x, 1.0F, 1e-5F);
}

// Reversed depth: the near plane at 0.5 maps to depth 1 and the far plane at 200 to depth 0.
TEST(Camera, ProjectionReversesDepth) {
  const Camera camera{{0, 0, 0}, {0, 0, -1}, pi / 2, 0.5F, 200.0F};
  const glm::mat4 proj = camera.proj(2.0F);
  const glm::vec4 near = clip_of(proj, {0, 0, -0.5F});
  const glm::vec4 far = clip_of(proj, {0, 0, -200.0F});
  EXPECT_NEAR(near.z / near.w, 1.0F, 1e-6F);
  EXPECT_NEAR(far.z / far.w, 0.0F, 1e-6F);
  // fov 90°: h = 1, w = h / aspect.
  EXPECT_NEAR(proj[1][1], 1.0F, 1e-6F);
  // With tan(45°) = 1, the x scale is 1 / aspect = 1 / 2.0 = 0.5.
  EXPECT_NEAR(proj[0][0], 0.5F, 1e-6F);
  // This entry of -1 makes clip w equal to the view-space -z, and the zero in the corner below
  // makes it a perspective rather than an orthographic matrix.
  EXPECT_EQ(proj[2][3], -1.0F);
  EXPECT_EQ(proj[3][3], 0.0F);
}

// A point p is on the inner side of a plane when dot(plane.xyz, p) + plane.w >= 0; for the far
// plane, z = -100 gives -100 + 100 = 0, and any nearer z gives a positive value.
TEST(Frustum, PlanesFaceInwardsWithReversedDepth) {
  const Camera camera{{0, 0, 0}, {0, 0, -1}, pi / 2, 1.0F, 100.0F};
  const Frustum frustum = Frustum::from_view_proj(camera.proj(1.0F) * camera.view());
  // Far plane (4) at z = -100 facing the camera; near plane (5) at z = -1 facing away.
  EXPECT_NEAR(frustum.planes[4].z, 1.0F, 1e-5F);
  EXPECT_NEAR(frustum.planes[4].w, 100.0F, 1e-3F);
  EXPECT_NEAR(frustum.planes[5].z, -1.0F, 1e-5F);
  EXPECT_NEAR(frustum.planes[5].w, -1.0F, 1e-5F);
  // Every plane is normalised, so dot + w is a true distance in metres and can be compared with a
  // sphere's radius directly.
  for (const glm::vec4& plane : frustum.planes) EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.0F, 1e-5F);
}

TEST(Frustum, SphereTestAtThePlanes) {
  const Camera camera{{0, 0, 0}, {0, 0, -1}, pi / 2, 1.0F, 100.0F};
  const Frustum frustum = Frustum::from_view_proj(camera.proj(1.0F) * camera.view());
  struct Case {
    const char* name;
    glm::vec3 center;
    float radius;
    bool inside;
  };
  // A NaN centre must come out as outside, since any comparison with NaN is false.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"in front", {0, 0, -10}, 1, true},
      {"behind the eye", {0, 0, 5}, 1, false},
      {"just inside the far plane", {0, 0, -101.9F}, 2, true},
      {"beyond the far plane", {0, 0, -102.1F}, 2, false},
      {"touching the near plane from the camera side", {0, 0, 0.9F}, 2, true},
      {"outside the left plane", {-30, 0, -10}, 1, false},
      {"straddling the left plane", {-10.5F, 0, -10}, 1, true},
      {"nan centre", {nan, 0, -10}, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frustum.contains_sphere(c.center, c.radius), c.inside) << c.name;
  }
}

// With the plane x >= 0, a centre at -2 with radius 2 is exactly -radius away and counts as
// inside, while the next float below -2 is rejected, so the test is >= and not >; the other five
// planes are y + 1000 >= 0 and never reject.
TEST(Frustum, SphereExactlyRadiusOutsideAPlaneCountsAsInside) {
  // Hand-made planes: x >= 0, and five planes far away.
  Frustum frustum;
  frustum.planes.fill(glm::vec4(0, 1, 0, 1000));
  frustum.planes[0] = glm::vec4(1, 0, 0, 0);
  EXPECT_TRUE(frustum.contains_sphere({-2, 0, 0}, 2));
  EXPECT_FALSE(frustum.contains_sphere({std::nextafter(-2.0F, -3.0F), 0, 0}, 2));
}

// The offsets are the Halton points in bases 2 and 3 at indices 1 to 8, each minus 0.5: base 2
// gives 0.5 - 0.5 = 0 and then 0.25 - 0.5 = -0.25, and base 3 gives 1/3 - 0.5 = -1/6; frames 8 to
// 15 repeat the cycle.
TEST(Jitter, HaltonCycleOfEightFrames) {
  const glm::vec2 expected[8] = {{0, -1.0F / 6},         {-0.25F, 1.0F / 6},   {0.25F, -7.0F / 18},
                                 {-0.375F, -1.0F / 18},  {0.125F, 5.0F / 18},  {-0.125F, -5.0F / 18},
                                 {0.375F, 1.0F / 18},    {-7.0F / 16, 7.0F / 18}};
  for (std::uint32_t frame = 0; frame < 16; ++frame) {
    const glm::vec2 offset = jitter_offset(frame);
    EXPECT_NEAR(offset.x, expected[frame % 8].x, 1e-6F) << "frame " << frame;
    EXPECT_NEAR(offset.y, expected[frame % 8].y, 1e-6F) << "frame " << frame;
  }
  // The largest frame number is 7 mod 8, so it takes the last entry, with no overflow at the end
  // of the counter.
  const glm::vec2 last = jitter_offset(std::numeric_limits<std::uint32_t>::max());
  EXPECT_NEAR(last.x, expected[7].x, 1e-6F);
}

// Each coordinate is rounded to the nearest multiple of 256: 300 gives 256, -130 (that is -0.51 ×
// 256) gives -256, and the halfway values 128 and -128 round away from zero, to 256 and -256.
TEST(RenderOrigin, NearestPointOfThe256Grid) {
  EXPECT_EQ(render_origin({300, 10, -130}), glm::vec3(256, 0, -256));
  EXPECT_EQ(render_origin({127.9F, 128, -128}), glm::vec3(0, 256, -256));
  const glm::vec3 small = render_origin({-0.1F, 0, 383.9F});
  EXPECT_EQ(small, glm::vec3(0, 0, 256));
  EXPECT_TRUE(std::signbit(small.x)) << "rounding -0.1 / 256 gives a negative zero";
}

// The block is 1472 bytes: the lights start at byte 960 and take 16 entries of 32 bytes, a
// position vec4 and a colour vec4, so light 15's colour starts at 960 + 480 + 16 = 1456, and its
// third float lies at 1464 = 1472 - 8.
TEST(FrameUniform, ByteLayoutMatchesTheShaderBlock) {
  // Each field written with a marker lands at its std140 offset.
  FrameUniform uniform;
  uniform.cascade_far = glm::vec4(11, 12, 13, 14);
  uniform.origin = glm::vec4(256, 0, -512, 0);
  uniform.lights[15].color = glm::vec4(7, 8, 9, 0);
  const auto bytes = uniform.bytes();
  ASSERT_EQ(bytes.size(), 1472U);
  const auto float_at = [&](std::size_t offset) {
    float value = 0.0F;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  };
  EXPECT_EQ(float_at(768), 11.0F);
  EXPECT_EQ(float_at(780), 14.0F);
  EXPECT_EQ(float_at(944), 256.0F);
  EXPECT_EQ(float_at(952), -512.0F);
  EXPECT_EQ(float_at(960 + 15 * 32 + 16), 7.0F);
  EXPECT_EQ(float_at(1472 - 8), 9.0F);
}

// Twenty lights are offered and only the first 16 are written, and the count written is returned;
// the light's third value goes into position.w (3 + 15 = 18 for light 15), and colour.w is 0.
TEST(FrameUniform, SetLightsWritesAtMostSixteen) {
  std::vector<PointLight> lights(20);
  for (std::size_t i = 0; i < lights.size(); ++i) {
    lights[i] = {{float(i), 1, 2}, {0.5F, 0.25F, 1}, 3.0F + float(i)};
  }
  FrameUniform uniform;
  EXPECT_EQ(uniform.set_lights(lights), 16U);
  EXPECT_EQ(uniform.lights[15].position, glm::vec4(15, 1, 2, 18));
  EXPECT_EQ(uniform.lights[15].color, glm::vec4(0.5F, 0.25F, 1, 0));

  // Fewer lights leave the later entries as they were; none writes nothing.
  EXPECT_EQ(uniform.set_lights(std::span(lights).first(2)), 2U);
  EXPECT_EQ(uniform.lights[2].position, glm::vec4(2, 1, 2, 5));
  EXPECT_EQ(uniform.set_lights({}), 0U);
  EXPECT_EQ(uniform.lights[0].position, glm::vec4(0, 1, 2, 3));
}

// A fixed, normalised sun direction shared by the cascade tests, neither axis-aligned nor
// overhead.
const glm::vec3 golden_sun = glm::normalize(glm::vec3(0.62F, 0.24F, -0.48F));

// Each split becomes a cascade's far distance, one for one.
TEST(Cascades, FarDistancesFollowTheSplits) {
  const Camera camera{{0, 2, 0}, {0, 2, -10}, 1.0F, 0.1F, 2000.0F};
  const float full[] = {8, 24, 80, 600};
  const Cascades four = compute_cascades(camera, 16.0F / 9.0F, golden_sun, full, 2048);
  ASSERT_EQ(four.count, 4U);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(four.items[i].far, full[i]);

  const float fallback[] = {8, 24, 90, 90};
  const Cascades repeated = compute_cascades(camera, 16.0F / 9.0F, golden_sun, fallback, 1024);
  // A split equal to the one before it is moved 0.1 further out (90 becomes 90.1), so no cascade
  // has an empty depth slice.
  EXPECT_NEAR(repeated.items[3].far, 90.1F, 1e-4F);

  const float many[] = {8, 24, 80, 600, 900};
  // Only the first four splits are used, and no splits give no cascades.
  EXPECT_EQ(compute_cascades(camera, 1.0F, golden_sun, many, 2048).count, 4U);
  EXPECT_EQ(compute_cascades(camera, 1.0F, golden_sun, {}, 2048).count, 0U);

  const float nan_split[] = {std::numeric_limits<float>::quiet_NaN()};
  // A NaN split is replaced by the camera's far distance of 2000.
  EXPECT_EQ(compute_cascades(camera, 1.0F, golden_sun, nan_split, 2048).items[0].far, 2000.0F);
}

// Each cascade's radius is rounded up to a multiple of 1/16 m, and a texel is the diameter divided
// by the map size; the light's depth runs from 0 at 120 m beyond the sphere on the sun side to 1
// at the sphere's far side, so casters up to 120 m outside the slice towards the sun still land in
// the map.
TEST(Cascades, VolumeCoversTheSliceAndMapsTheSunwardCasterRange) {
  const Camera camera{{5, 2, 7}, {9, 1, -3}, 1.0F, 0.1F, 500.0F};
  const float splits[] = {8, 24};
  const Cascades cascades = compute_cascades(camera, 1.5F, golden_sun, splits, 2048);
  for (const Cascade& cascade : cascades.list()) {
    EXPECT_EQ(cascade.radius, std::ceil(cascade.radius * 16.0F) / 16.0F);
    EXPECT_FLOAT_EQ(cascade.texel, 2.0F * cascade.radius / 2048.0F);
    // The centre maps to the middle of the map; 120 m past the sphere towards the sun is depth 0.
    const glm::vec4 centre = cascade.view_proj * glm::vec4(cascade.center, 1.0F);
    EXPECT_NEAR(centre.x, 0.0F, 1e-4F);
    EXPECT_NEAR(centre.y, 0.0F, 1e-4F);
    const glm::vec4 sunward = cascade.view_proj * glm::vec4(cascade.center + golden_sun * (cascade.radius + 120), 1);
    EXPECT_NEAR(sunward.z, 0.0F, 1e-4F);
    const glm::vec4 far_side = cascade.view_proj * glm::vec4(cascade.center - golden_sun * cascade.radius, 1);
    EXPECT_NEAR(far_side.z, 1.0F, 1e-4F);
  }
}

// With the sun straight up, a look-at built on world up (0, 1, 0) would cross two parallel vectors
// and normalise a zero vector; every matrix entry must stay finite.
TEST(Cascades, SunOverheadUsesAnotherUpAxisAndStaysFinite) {
  const Camera camera{{0, 2, 0}, {0, 2, -10}, 1.0F, 0.1F, 500.0F};
  const float splits[] = {8, 24, 80};
  const Cascades cascades = compute_cascades(camera, 1.0F, {0, 1, 0}, splits, 1024);
  for (const Cascade& cascade : cascades.list()) {
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) ASSERT_TRUE(std::isfinite(cascade.view_proj[c][r]));
    }
  }
}

// The camera moves by (0.37, 0, -0.21), which is more than a texel of the first cascade, and both
// cameras must give cascades of the same radius so their texels match.
TEST(Cascades, TranslatingTheCameraMovesTheMapInWholeTexels) {
  const float splits[] = {8};
  const Camera first{{0, 2, 0}, {0, 2, -10}, 1.0F, 0.1F, 500.0F};
  Camera moved = first;
  moved.eye += glm::vec3(0.37F, 0.0F, -0.21F);
  moved.target += glm::vec3(0.37F, 0.0F, -0.21F);
  const Cascade a = compute_cascades(first, 1.0F, golden_sun, splits, 2048).items[0];
  const Cascade b = compute_cascades(moved, 1.0F, golden_sun, splits, 2048).items[0];
  ASSERT_EQ(a.radius, b.radius);
  // Along the light's right and up axes the snapped centres differ by whole texels.
  const glm::vec3 delta = b.center - a.center;
  const glm::vec3 up(0, 1, 0);
  const glm::vec3 f = -golden_sun;
  // The light's right and up axes are rebuilt here as a look-at along -sun with world up, to
  // measure the change in centre in texel units.
  const glm::vec3 s = glm::normalize(glm::cross(f, up));
  const glm::vec3 u = glm::cross(s, f);
  const float steps_x = glm::dot(s, delta) / a.texel;
  const float steps_y = glm::dot(u, delta) / a.texel;
  EXPECT_NEAR(steps_x, std::round(steps_x), 1e-2F);
  EXPECT_NEAR(steps_y, std::round(steps_y), 1e-2F);
  // This guards against a trivially passing test in which both centres snapped to the same place.
  EXPECT_GT(std::abs(steps_x) + std::abs(steps_y), 0.5F) << "the move was larger than a texel";
}

}  // namespace
}  // namespace vexa_render::frame
