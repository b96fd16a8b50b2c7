// Sounds and effects of a frame: splashes and bubbles as the own character
// enters and stays under a liquid, the client scripts' effects, and the
// decay of flashes and camera shake.

#include <algorithm>
#include <cmath>
#include <variant>

#include "vexa_client/app/app.hpp"
#include "vexa_client/app/app_internal.hpp"

namespace vexa_client {
namespace {

constexpr float shake_seconds = 0.5F;
constexpr float splash_submersion = 0.3F;
constexpr float bubbles_submersion = 0.95F;
constexpr float bubbles_every = 2.5F;

}  // namespace

void App::water_sounds(float dt) {
  const float submersion = game.my_swim().second;
  const bool crossed = (last_submersion < splash_submersion) != (submersion < splash_submersion);
  if (crossed) audio.play("splash");
  last_submersion = submersion;
  bubble_timer = submersion >= bubbles_submersion ? bubble_timer + dt : 0.0F;
  if (bubble_timer > bubbles_every) {
    bubble_timer = 0;
    audio.play("bubbles");
  }
}

void App::client_effects() {
  using Effect = vexa_sim::client_scripts::ClientEffect;
  for (const auto& effect : game.client_effects) {
    std::visit(Overloaded{
                   [&](const Effect::Sound& sound) { audio.play(sound.name); },
                   [&](const Effect::Flash& flash) {
                     if (const auto id = game.net_id_of(flash.object))
                       world.flashes[*id] = {view::flash_seconds, flash.color};
                   },
                   [&](const Effect::Shake& shake) {
                     camera.shake_time = shake_seconds;
                     // A NaN strength so far gives way to the new one.
                     camera.shake_strength = std::isnan(camera.shake_strength)
                                                 ? shake.strength
                                                 : std::max(camera.shake_strength, shake.strength);
                   },
                   [&](const Effect::Highlight& highlight) {
                     const auto id = game.net_id_of(highlight.object);
                     if (!id) return;
                     if (highlight.on)
                       world.highlights.insert(*id);
                     else
                       world.highlights.erase(*id);
                   },
                   [&](const Effect::Camera& mode) { camera.mode = mode.mode; },
                   [&](const Effect::Controls& controls) { input.set_controls(controls.cursor); },
               },
               effect.value);
  }
  game.client_effects.clear();  // emptied, not replaced: its storage serves the next run
}

void App::apply_effects(float dt) {
  for (auto it = world.flashes.begin(); it != world.flashes.end();) {
    it->second.first -= dt;
    it = it->second.first <= 0.0F ? world.flashes.erase(it) : std::next(it);
  }
  if (camera.shake_time > 0.0F) {
    camera.shake_time -= dt;
  } else {
    camera.shake_strength = 0;
    camera.shake_time = 0;
  }
}

}  // namespace vexa_client
