#pragma once
// Renderer settings the player can force through the environment, read once
// when the renderer arrives: VEXA_RENDER_SCALE, VEXA_TIME, VEXA_TAA, VEXA_SSR
// and VEXA_VIEW.

#include <optional>

#include "vexa_render/profile/profile.hpp"

namespace vexa_render::renderer {
class Renderer;
}

namespace vexa_client {

struct RenderSettings {
  std::optional<float> render_scale;  // as written; the renderer clamps it
  std::optional<vexa_render::profile::TimeOfDay> time_of_day;
  bool taa_off = false;
  bool ssr_off = false;
  vexa_render::profile::DebugView debug_view = vexa_render::profile::DebugView::Final;
};

RenderSettings render_settings_from_environment();

// Applies the settings to a renderer that has just been made.
void apply_render_settings(vexa_render::renderer::Renderer& renderer, const RenderSettings& settings);

}  // namespace vexa_client
