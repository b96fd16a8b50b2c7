/*
 * Checks the GPU-free frame setup helpers of the renderer. They cover how the internal render size
 * follows the window, render scale, pixel budget and texture limit, and how the frame uniform is
 * filled from a FrameState, matrices, cascades and lights. They also cover the sun colour at both
 * ends, tonemap and FXAA parameter packing per debug view, and the culling sphere and frustum.
 * Each test builds plain values, calls one helper and compares exact results, so any change in
 * lane order or constants shows up as a mismatch.
 */
#include "vexa_render/renderer/frame_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexa_render/frame/temporal.hpp"

namespace vexa_render::renderer {
namespace {

using profile::DebugView;
using profile::Quality;

// Copies a preset and overrides only its render scale, so a case can vary the scale while keeping
// that preset's pixel budget.
Quality with_scale(Quality quality, float scale) {
  quality.render_scale = scale;
  return quality;
}

TEST(InternalSize, BudgetScaleAndLimits) {
  struct Case {
    glm::uvec2 window;
    Quality quality;
    std::uint32_t max_texture;
    glm::uvec2 expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 1520 × 855 = 1,299,600 stays under Fallback's 1,300,000 pixels at 16:9, so 4K and 1080p both
  // land there, while 1280 × 720 (921,600) is kept as is. At scale 1.2 the 4K window becomes 4608
  // × 2592, and only the width passes 4096, so each axis is clamped on its own and the aspect is
  // not kept. An empty window still gives 1 × 1.
  const Case cases[] = {
      {{3840, 2160}, profile::full_quality, 16384, {3840, 2160}},
      {{3840, 2160}, profile::fallback_quality, 16384, {1520, 855}},
      {{1920, 1080}, profile::fallback_quality, 16384, {1520, 855}},
      {{1920, 1080}, with_scale(profile::fallback_quality, 0.5F), 16384, {960, 540}},
      {{1280, 720}, profile::fallback_quality, 16384, {1280, 720}},
      {{0, 0}, profile::fallback_quality, 16384, {1, 1}},
      // Beyond the largest texture: clamped to it.
      {{3840, 2160}, with_scale(profile::full_quality, 1.2F), 4096, {4096, 2592}},
      // Saturating conversions: a negative scale gives 0, then 1; a NaN scale
      // wins over the budget and saturates to 0, then 1.
      {{640, 360}, with_scale(profile::fallback_quality, -1.0F), 16384, {1, 1}},
      {{640, 360}, with_scale(profile::fallback_quality, nan), 16384, {1, 1}},
      {{640, 360}, with_scale(profile::full_quality, inf), 16384, {4703, 2645}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(internal_size(c.window, c.quality, c.max_texture), c.expected)
        << c.window.x << "x" << c.window.y << " scale " << c.quality.render_scale;
  }
}

// The origin comes from render_origin and the eye is stored relative to it, at a fixed 320 × 180
// size.
FrameState state_at(glm::vec3 eye) {
  FrameState s;
  s.origin = frame::render_origin(eye);
  s.relative_eye = eye - s.origin;
  s.size = {320, 180};
  return s;
}

TEST(FrameUniformFill, CameraRelativeAndTemporalLanes) {
  FrameState s = state_at({300.0F, 10.0F, -130.0F});
  EXPECT_EQ(s.origin, glm::vec3(256.0F, 0.0F, -256.0F));
  const frame::Camera camera{.eye = s.relative_eye, .target = s.relative_eye + glm::vec3(0, 0, -1)};
  const Quality q = profile::fallback_quality;
  const frame::Cascades cascades = frame::compute_cascades(camera, 16.0F / 9.0F, s.sun_dir, active_splits(q), 1024);
  const std::array lights{frame::PointLight{.position = {1, 2, 3}, .color = {1, 1, 1}, .radius = 4}};

  // First frame, TAA off: no jitter, no history, no reflections, prev = current.
  FrameMatrices m = frame_matrices(camera, s.size, false, 5);
  frame::FrameUniform u = fill_frame_uniform(s, m, cascades, 3, lights, q);
  // camera_pos is the relative eye: (300, 10, -130) minus the origin (256, 0, -256) gives (44, 10,
  // 126).
  EXPECT_EQ(u.camera_pos, glm::vec4(44.0F, 10.0F, 126.0F, 1.0F));
  EXPECT_EQ(u.proj, camera.proj(320.0F / 180.0F));
  EXPECT_EQ(u.temporal, glm::vec4(0.0F));
  EXPECT_EQ(u.prev_view_proj, m.unjittered);
  EXPECT_EQ(u.params, glm::vec4(0.0F, 1.0F, 3.0F, 1.0F));
  // Lanes hold the SSAO samples, SSAO radius and bloom intensity of the preset, with the debug
  // view index in w: 0 for Final here and 5 for Velocity below.
  EXPECT_EQ(u.quality, glm::vec4(8.0F, 0.7F, 0.08F, 0.0F));
  EXPECT_EQ(u.ssr, glm::vec4(28.0F, 14.0F, 0.12F, 0.6F));
  EXPECT_EQ(u.viewport, glm::vec4(320.0F, 180.0F, 1.0F / 320.0F, 1.0F / 180.0F));
  // With 3 cascades the unused fourth far lane holds the float maximum, while used lanes copy each
  // cascade's far distance.
  EXPECT_EQ(u.cascade_far[3], std::numeric_limits<float>::max());
  EXPECT_EQ(u.cascade_far[2], cascades.items[2].far);

  // Later frame with TAA and history: jittered projection, noise frame, prev
  // moved by the origin step.
  s.taa = true;
  s.history_valid = true;
  s.frame_index = 70;
  s.debug_view = DebugView::Velocity;
  s.prev_view_proj = glm::mat4(1.0F);
  s.prev_origin = s.origin - glm::vec3(256.0F, 0.0F, 0.0F);
  m = frame_matrices(camera, s.size, true, 70);
  u = fill_frame_uniform(s, m, cascades, 3, lights, q);
  EXPECT_NE(u.proj, camera.proj(320.0F / 180.0F));
  EXPECT_EQ(u.unjittered_view_proj, camera.proj(320.0F / 180.0F) * camera.view());
  EXPECT_EQ(u.temporal, glm::vec4(6.0F, 1.0F, 1.0F, 1.0F));
  // An identity previous matrix with prev_origin 256 behind in x: the origin step appears as (256,
  // 0, 0) in the translation column.
  EXPECT_EQ(u.prev_view_proj[3], glm::vec4(256.0F, 0.0F, 0.0F, 1.0F));
  EXPECT_EQ(u.quality.w, 5.0F);

  // Reflections need history, the setting and a non-zero step count.
  s.ssr_enabled = false;
  // temporal.w drops to 0 with reflections switched off, and again below with zero SSR steps
  // although switched on.
  EXPECT_EQ(fill_frame_uniform(s, m, cascades, 3, lights, q).temporal.w, 0.0F);
  Quality no_steps = q;
  no_steps.ssr_steps = 0;
  s.ssr_enabled = true;
  EXPECT_EQ(fill_frame_uniform(s, m, cascades, 3, lights, no_steps).temporal.w, 0.0F);
}

TEST(SunColour, WarmLowAndWhiteHigh) {
  // A sun on the horizon (y = 0) gives a warm colour at strength 5, and one straight up gives a
  // near-white colour at strength 9.
  EXPECT_EQ(sun_colour({0.0F, 0.0F, 1.0F}), 5.0F * glm::vec3(1.0F, 0.42F, 0.16F));
  EXPECT_EQ(sun_colour({0.0F, 1.0F, 0.0F}), 9.0F * glm::vec3(1.0F, 0.92F, 0.78F));
}

TEST(PostParameters, TonemapPerDebugViewAndFxaaNeverWithSharpen) {
  for (const DebugView view : profile::all_debug_views) {
    const targets::PostParams p = tonemap_params({320, 180}, 1.5F, view, 0.08F, true, 2.0F);
    const bool raw = profile::shows_raw_data(view);
    // Raw-data views get exposure 1 and a zero third lane instead of 1.5 and 0.35. Bloom intensity
    // and the last argument pass through, and texel packs 1/size, then size.
    EXPECT_EQ(p.params, glm::vec4(raw ? 1.0F : 1.5F, 0.08F, raw ? 0.0F : 0.35F, 2.0F)) << debug_view_name(view);
    EXPECT_EQ(p.texel, glm::vec4(1.0F / 320.0F, 1.0F / 180.0F, 320.0F, 180.0F));
  }
  // With the fifth argument false, the bloom lane y is 0 whatever intensity is given.
  EXPECT_EQ(tonemap_params({8, 8}, 1.0F, DebugView::Final, 0.08F, false, 0.0F).params.y, 0.0F);
  // x and y are never both non-zero. With the first flag set only sharpen reaches y, with only the
  // second set x is 1, and with neither set every lane is 0.
  EXPECT_EQ(fxaa_params({8, 8}, true, true, 0.18F).params, glm::vec4(0.0F, 0.18F, 0.0F, 0.0F));
  EXPECT_EQ(fxaa_params({8, 8}, false, true, 0.18F).params, glm::vec4(1.0F, 0.0F, 0.0F, 0.0F));
  EXPECT_EQ(fxaa_params({8, 8}, false, false, 0.18F).params, glm::vec4(0.0F));
}

TEST(CullingVolumes, FarthestCascadeSphereWidened) {
  const frame::Camera camera{.eye = {0, 5, 10}, .target = {0, 0, 0}, .fov_y = 1.0F, .near = 0.1F, .far = 500.0F};
  const glm::vec3 sun = profile::sun_direction(profile::TimeOfDay::Day);
  const Quality q = profile::fallback_quality;
  const Culling c = culling(camera, {320, 180}, sun, q);
  const frame::Cascades cascades = frame::compute_cascades(camera, 320.0F / 180.0F, sun, active_splits(q), 1024);
  ASSERT_EQ(cascades.count, 3U);
  EXPECT_EQ(c.centre, cascades.items[2].center);
  // The culling sphere is the farthest cascade's bounding sphere widened by 120.
  EXPECT_EQ(c.radius, cascades.items[2].radius + 120.0F);
  EXPECT_TRUE(c.frustum.contains_sphere({0, 0, 0}, 0.5F));
  // The camera sits at z = 10 looking toward the origin, so z = 30 lies behind it.
  EXPECT_FALSE(c.frustum.contains_sphere({0, 0, 30}, 0.5F));

  Quality none = q;
  none.shadow_cascades = 0;
  // With no cascades, and even with a zero height, the sphere falls back to the eye with the bare
  // 120 radius.
  const Culling bare = culling(camera, {320, 0}, sun, none);
  EXPECT_EQ(bare.centre, camera.eye);
  EXPECT_EQ(bare.radius, 120.0F);
}

}  // namespace
}  // namespace vexa_render::renderer
