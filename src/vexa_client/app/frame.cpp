// The per-frame driver: frame time and statistics (frame_statistics.cpp), the
// return to the start menu of a menu-started game that fell offline, then
// either the menu over an empty scene or the game: input settings, input
// sample, game update, water sounds, keys and buttons (keys.cpp), client-script
// effects (effects.cpp), cursor capture, and with a renderer the game's
// picture (render_game.cpp).

#include <algorithm>
#include <variant>

#include "vexa_client/app/app.hpp"
#include "vexa_client/game/texts.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {

void App::frame_at(AppClock::time_point now) {
  float raw = 0;
  float smooth = 0;
  take_frame_time(now, raw, smooth);
  return_to_menu_if_fallen_offline();
  if (menu && menu_shown) {
    menu_frame(now);
    return;
  }

  const auto simulation_start = AppClock::now();
  apply_input_style();
  const vexa_core::world::PlayerInput sample = input.sample(smooth);
  game.charge_state = {.charging = input.charge.has_value(),
                       .charge = input.charge ? std::min(*input.charge, 1.0F) : 0.0F};
  if (const auto heading = game.my_heading()) input.follow_heading(*heading, smooth);
  game.update(smooth, sample);
  water_sounds(smooth);
  keys_and_buttons();
  client_effects();
  apply_effects(smooth);
  grab_cursor(!input.cursor_scheme && input.captured);
  if (!renderer) return;
  stats.phases[0] += std::chrono::duration<float>(AppClock::now() - simulation_start).count();
  const auto picture_start = AppClock::now();
  game.visuals(visuals);
  stats.phases[1] += std::chrono::duration<float>(AppClock::now() - picture_start).count();
  render_game(now, smooth);
}

void App::return_to_menu_if_fallen_offline() {
  if (!menu || menu_shown) return;
  const auto* offline = std::get_if<game::Status::Offline>(&game.status.value);
  // The player's own choice to play without a server is no failure to report.
  if (offline == nullptr || offline->reason == game::texts::chosen_offline) return;
  menu->show(offline->reason);
  menu->refresh();
  menu_shown = true;
  replace_game(game::Game::idle("", {}));
  input.unlock();
  grab_cursor(false);
}

float App::ui_scale() const {
  const glm::uvec2 size = surface_size();
  return hud::ui_scale(window ? input.scale : 1.0, size.x, size.y);
}

void App::menu_frame(AppClock::time_point now) {
  menu->poll();
  if (!renderer) return;
  menu->draw(renderer->painter(), ui_scale());
  draw_list.clear();
  const vexa_render::frame::Camera empty_scene{glm::vec3(0.0F, 3.0F, 12.0F), glm::vec3(0.0F, 4.0F, 0.0F), 1.0F,
                                               camera::near_distance, camera::far_distance};
  renderer->render(empty_scene, draw_list, seconds_since_start(now));
}

void App::apply_input_style() {
  const auto& settings = game.input_settings;
  const InputStyle style{.cursor = settings.controls == vexa_game::file::ControlsDef::cursor,
                         .locked = settings.controls_locked,
                         .first_person = settings.aim == vexa_game::file::AimDef::first_person};
  if (input_style == style) return;
  input_style = style;
  input.set_controls(style.cursor);
  input.scheme_locked = style.locked;
  input.set_aim_style(style.first_person);
}

}  // namespace vexa_client
