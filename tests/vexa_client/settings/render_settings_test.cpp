/*
 * Tests how render_settings_from_environment turns VEXA_RENDER_SCALE, VEXA_TIME, VEXA_TAA,
 * VEXA_SSR and VEXA_VIEW into RenderSettings. A scale is taken only when the whole value is a
 * finite number. Every other variable acts only on an exact word, and anything else leaves its
 * default.
 */
#include "vexa_client/settings/render_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vexa_client/support/environment_guard.hpp"

namespace vexa_client {
namespace {

using vexa_render::profile::DebugView;
using vexa_render::profile::TimeOfDay;

TEST(RenderSettings, RenderScaleReadsWholeNumbersOnly) {
  // Accepted forms include a sign, a fraction and an exponent, so "1e0" gives 1.0. Padding on
  // either side, an empty value, nan, a word or an absent variable give no scale.
  const std::vector<std::pair<std::optional<std::string>, std::optional<float>>> cases = {
      {"3", 3.0F}, {"0.1", 0.1F}, {"+1.5", 1.5F}, {"1e0", 1.0F}, {" 1.5", std::nullopt}, {"1.5 ", std::nullopt},
      {"", std::nullopt}, {"nan", std::nullopt}, {"x", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& [text, scale] : cases) {
    testing::EnvironmentGuard environment;
    environment.set("VEXA_RENDER_SCALE", text);
    EXPECT_EQ(render_settings_from_environment().render_scale, scale) << text.value_or("(unset)");
  }
}

TEST(RenderSettings, ExactWordsOnly) {
  // `name` is the variable to set; the other fields are the settings expected when only that
  // variable is set.
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::optional<TimeOfDay> time;
    bool taa_off, ssr_off;
    DebugView view;
  };
  // The defaults are no time of day, both effects on and DebugView::Final. "Day", "0 ", "off" and
  // "velocity" must leave them as they are, because only the exact lowercase words count.
  const std::vector<Case> cases = {
      {"VEXA_TIME", "day", TimeOfDay::Day, false, false, DebugView::Final},
      {"VEXA_TIME", "dusk", TimeOfDay::Dusk, false, false, DebugView::Final},
      {"VEXA_TIME", "Day", std::nullopt, false, false, DebugView::Final},
      {"VEXA_TAA", "0", std::nullopt, true, false, DebugView::Final},
      {"VEXA_TAA", "0 ", std::nullopt, false, false, DebugView::Final},
      {"VEXA_SSR", "0", std::nullopt, false, true, DebugView::Final},
      {"VEXA_SSR", "off", std::nullopt, false, false, DebugView::Final},
      {"VEXA_VIEW", "ao", std::nullopt, false, false, DebugView::AmbientOcclusion},
      {"VEXA_VIEW", "normals", std::nullopt, false, false, DebugView::Normals},
      {"VEXA_VIEW", "baked", std::nullopt, false, false, DebugView::BakedSky},
      {"VEXA_VIEW", "ssr", std::nullopt, false, false, DebugView::Reflections},
      {"VEXA_VIEW", "velocity", std::nullopt, false, false, DebugView::Final},
  };
  for (const auto& c : cases) {
    testing::EnvironmentGuard environment;
    // All four variables are cleared first, so only the case's own variable can change the result.
    for (const char* name : {"VEXA_TIME", "VEXA_TAA", "VEXA_SSR", "VEXA_VIEW"}) environment.unset(name);
    environment.set(c.name, c.value);
    const RenderSettings settings = render_settings_from_environment();
    const std::string label = std::string(c.name) + "=" + c.value.value_or("");
    EXPECT_EQ(settings.time_of_day, c.time) << label;
    EXPECT_EQ(settings.taa_off, c.taa_off) << label;
    EXPECT_EQ(settings.ssr_off, c.ssr_off) << label;
    EXPECT_EQ(settings.debug_view, c.view) << label;
  }
}

}  // namespace
}  // namespace vexa_client
