/*
 * Reads the renderer overrides from the environment into a RenderSettings and later pushes them
 * onto a renderer. render_settings_from_environment only parses, leaving a field empty or at its
 * default when a variable is unset or unrecognised. apply_render_settings calls a setter only for
 * what was given, except the debug view, which it always sets.
 */
#include "vexa_client/settings/render_settings.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "vexa_client/settings/environment.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {
namespace {

using vexa_render::profile::DebugView;
using vexa_render::profile::TimeOfDay;

// The whole text as a number, untrimmed; a leading plus is allowed, NaN is not.
std::optional<float> whole_number(std::string_view text) {
  // from_chars takes no leading plus, so one is dropped first: "+1.5" parses as 1.5, while "+-2"
  // keeps its plus and fails.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text such as "2x" or " 2" fails here, as does empty text.
  if (error != std::errc{} || end != text.data() + text.size() || std::isnan(value)) return std::nullopt;
  return value;
}

DebugView view_named(std::string_view name) {
  if (name == "ao") return DebugView::AmbientOcclusion;
  if (name == "normals") return DebugView::Normals;
  if (name == "baked") return DebugView::BakedSky;
  if (name == "ssr") return DebugView::Reflections;
  return DebugView::Final;
}

}  // namespace

RenderSettings render_settings_from_environment() {
  RenderSettings settings;
  // A set but unparsable value leaves the scale empty, the same as no variable at all.
  if (auto scale = environment::text_value("VEXA_RENDER_SCALE")) settings.render_scale = whole_number(*scale);
  const auto time = environment::text_value("VEXA_TIME");
  if (time == "day") settings.time_of_day = TimeOfDay::Day;
  if (time == "dusk") settings.time_of_day = TimeOfDay::Dusk;
  // Only the exact text "0" turns either effect off; unset or any other value leaves the
  // renderer's own choice alone.
  settings.taa_off = environment::text_value("VEXA_TAA") == "0";
  settings.ssr_off = environment::text_value("VEXA_SSR") == "0";
  settings.debug_view = view_named(environment::text_value("VEXA_VIEW").value_or(""));
  return settings;
}

void apply_render_settings(vexa_render::renderer::Renderer& renderer, const RenderSettings& settings) {
  if (settings.render_scale) renderer.set_render_scale(*settings.render_scale);
  if (settings.time_of_day) renderer.set_time_of_day(*settings.time_of_day);
  if (settings.taa_off) {
    renderer.quality().taa = false;
    renderer.invalidate_history();
  }
  if (settings.ssr_off) renderer.set_ssr_enabled(false);
  renderer.set_debug_view(settings.debug_view);
}

}  // namespace vexa_client
