/*
 * Pins the quality profile tables and the small lookups around them. These are the Full and
 * Fallback presets, backend classification, time-of-day exposure and sun direction, debug view
 * names and raw-data flags, error texts and the vsync switch. Exact equality is used throughout,
 * so any change to a table value fails here.
 */
#include "vexa_render/profile/profile.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace vexa_render::profile {
namespace {

TEST(Quality, PresetsHoldTheirTables) {
  const Quality full = preset(Tier::Full);
  EXPECT_EQ(full.shadow_cascades, 4U);
  EXPECT_EQ(full.shadow_resolution, 2048U);
  EXPECT_EQ(full.shadow_splits, (std::array{8.0F, 24.0F, 80.0F, 600.0F}));
  EXPECT_EQ(full.ssao_samples, 16U);
  EXPECT_EQ(full.bloom_levels, 6U);
  EXPECT_EQ(full.ssr_steps, 56U);
  EXPECT_EQ(full.ssr_distance, 18.0F);
  EXPECT_EQ(full.env_size, 128U);
  EXPECT_EQ(full.env_samples, 96U);
  // 12,441,600 is 3840 × 2160 × 1.5, which is why a 4K window keeps its size under Full in the
  // internal-size test.
  EXPECT_EQ(full.max_pixels, 12'441'600U);

  const Quality fallback = preset(Tier::Fallback);
  EXPECT_EQ(fallback.shadow_cascades, 3U);
  EXPECT_EQ(fallback.shadow_resolution, 1024U);
  // Fallback has only 3 cascades, and its fourth split just repeats the third.
  EXPECT_EQ(fallback.shadow_splits, (std::array{8.0F, 24.0F, 90.0F, 90.0F}));
  EXPECT_EQ(fallback.ssao_samples, 8U);
  EXPECT_EQ(fallback.bloom_levels, 5U);
  EXPECT_EQ(fallback.ssr_steps, 28U);
  EXPECT_EQ(fallback.ssr_distance, 14.0F);
  EXPECT_EQ(fallback.env_size, 64U);
  EXPECT_EQ(fallback.env_samples, 48U);
  EXPECT_EQ(fallback.max_pixels, 1'300'000U);

  // Values that both presets share.
  for (const Quality& q : {full, fallback}) {
    EXPECT_EQ(q.ssao_radius, 0.7F);
    EXPECT_EQ(q.bloom_intensity, 0.08F);
    EXPECT_TRUE(q.fxaa);
    EXPECT_TRUE(q.taa);
    EXPECT_EQ(q.sharpen, 0.18F);
    EXPECT_EQ(q.ssr_max_roughness, 0.6F);
    EXPECT_EQ(q.render_scale, 1.0F);
  }
  // to_string names each field and starts with the cascade count and then the shadow resolution.
  EXPECT_TRUE(to_string(fallback).starts_with("Quality { shadow_cascades: 3, shadow_resolution: 1024, "));
}

TEST(DeviceProfileTier, OpenGlOrNoComputeIsFallback) {
  // Under the GL backend the tier is Fallback whether the second flag is set or not.
  EXPECT_EQ(classify(gpu::Backend::Gl, true), Tier::Fallback);
  EXPECT_EQ(classify(gpu::Backend::Gl, false), Tier::Fallback);
  EXPECT_EQ(tier_name(Tier::Full), "Full");
  EXPECT_EQ(tier_name(Tier::Fallback), "Fallback");
}

TEST(TimeOfDayTable, ExposureAndSunHeight) {
  struct Row {
    TimeOfDay time;
    std::string_view name;
    float exposure;
    float height;
  };
  // Exposure rises as the sun sinks: 0.7 at height 0.95, 1.0 at 0.24 and 1.5 at 0.13.
  for (const Row& row : {Row{TimeOfDay::Day, "Day", 0.7F, 0.95F}, Row{TimeOfDay::GoldenHour, "GoldenHour", 1.0F, 0.24F},
                         Row{TimeOfDay::Dusk, "Dusk", 1.5F, 0.13F}}) {
    EXPECT_EQ(time_of_day_name(row.time), row.name);
    EXPECT_EQ(exposure(row.time), row.exposure);
    const glm::vec3 sun = sun_direction(row.time);
    EXPECT_NEAR(glm::length(sun), 1.0F, 1e-6F);
    // The sun is (0.62, height, -0.48) normalized, so Day's height of 0.95 gives the same
    // direction as day_sun in the reference scene.
    const float scale = std::sqrt(0.62F * 0.62F + row.height * row.height + 0.48F * 0.48F);
    EXPECT_NEAR(sun.x, 0.62F / scale, 1e-6F);
    EXPECT_NEAR(sun.y, row.height / scale, 1e-6F);
    EXPECT_NEAR(sun.z, -0.48F / scale, 1e-6F);
  }
}

TEST(DebugViewTable, NamesAndRawDataViews) {
  const std::array<std::string_view, 6> names{"Final", "AmbientOcclusion", "Normals", "BakedSky", "Reflections",
                                              "Velocity"};
  for (std::size_t i = 0; i < all_debug_views.size(); ++i) {
    // Each enum value equals its index in all_debug_views, so the array can be indexed by the
    // value.
    EXPECT_EQ(static_cast<std::size_t>(all_debug_views[i]), i);
    EXPECT_EQ(debug_view_name(all_debug_views[i]), names[i]);
  }
  // Only Final and BakedSky count as finished colour; the four other views show raw data.
  EXPECT_FALSE(shows_raw_data(DebugView::Final));
  EXPECT_FALSE(shows_raw_data(DebugView::BakedSky));
  EXPECT_TRUE(shows_raw_data(DebugView::AmbientOcclusion));
  EXPECT_TRUE(shows_raw_data(DebugView::Normals));
  EXPECT_TRUE(shows_raw_data(DebugView::Reflections));
  EXPECT_TRUE(shows_raw_data(DebugView::Velocity));
}

TEST(RenderErrorText, EachVariantWithTheLayersMessage) {
  using Kind = RenderError::Kind;
  // Each kind has a fixed text, followed by ": " and the layer's message.
  EXPECT_EQ(error_text({Kind::Surface, "нет окна"}), "не удалось создать поверхность: нет окна");
  EXPECT_EQ(error_text({Kind::Adapter, "EGL"}), "подходящий GPU не найден: EGL");
  EXPECT_EQ(error_text({Kind::Device, "GL 4.5"}), "не удалось получить устройство: GL 4.5");
  // With an empty message the unsupported-surface text stands alone, with no colon.
  EXPECT_EQ(error_text({Kind::UnsupportedSurface, {}}), "поверхность не поддерживается этим адаптером");
}

TEST(VsyncRule, OnlyTheTextZeroTurnsItOff) {
  // Only the exact text "0" turns vsync off. Other zero spellings, spaces around it, empty text
  // and a null pointer all leave it on.
  EXPECT_TRUE(no_vsync("0"));
  for (const char* value : {"00", "false", "", " 0", "0 ", "1"}) EXPECT_FALSE(no_vsync(value)) << value;
  EXPECT_FALSE(no_vsync(nullptr));
}

}  // namespace
}  // namespace vexa_render::profile
