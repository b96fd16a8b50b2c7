// The per-frame driver: frame time and statistics, the return to the start
// menu of a menu-started game that fell offline, then either the menu over an
// empty scene or the game: input settings, input sample, game update, water
// sounds, keys and buttons, client-script effects, cursor capture, and with a
// renderer the camera, aim point, clicks, taps, the HUD with its control hint,
// underwater fog and the frame itself.

#include <algorithm>
#include <cmath>
#include <variant>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "vexa_client/app/app.hpp"
#include "vexa_client/game/texts.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {
namespace {

using vexa_core::from_glm;
using vexa_core::to_glm;

auto app_log() { return vexa_core::log::logger("vexa_client"); }

constexpr float stats_period = 5.0F;
constexpr float overlay_period = 0.5F;
constexpr float flash_seconds = 0.4F;
constexpr float shake_seconds = 0.5F;
constexpr float splash_submersion = 0.3F;
constexpr float bubbles_submersion = 0.95F;
constexpr float bubbles_every = 2.5F;
constexpr std::uint8_t tap_jump_samples = 4;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Where the camera looks, from the input's yaw and pitch.
glm::vec3 look_direction(const input::Input& input) {
  return -camera::orbit_direction(input.yaw, input.pitch);
}

std::string_view network_word(const game::Status& status) {
  if (status.is<game::Status::Connecting>()) return "подключение";
  if (status.is<game::Status::Online>()) return "в игре";
  if (status.is<game::Status::Reconnecting>()) return "переподключение";
  return "без сервера";
}

}  // namespace

void App::take_frame_time(AppClock::time_point now, float& raw, float& smooth) {
  // A clock that went backwards gives 0; a stall counts as at most 0.25 s.
  raw = std::clamp(std::chrono::duration<float>(now - last_frame).count(), 0.0F, max_frame_seconds);
  last_frame = now;
  smooth = clock.smooth(raw);

  stats.count += 1;
  stats.sum += raw;
  const float mean = stats.sum / static_cast<float>(stats.count);
  stats.raw_deviation += (raw - mean) * (raw - mean);
  stats.smooth_deviation += (smooth - mean) * (smooth - mean);
  if (stats.sum >= stats_period) {
    const auto log = app_log();
    if (log->should_log(spdlog::level::debug)) {
      const float count = static_cast<float>(stats.count);
      const auto gpu = renderer ? renderer->gpu_frame_ms() : std::nullopt;
      log->debug(
          "кадр в среднем {:.2f} мс, {:.0f} в секунду, на GPU {}, разброс времени кадра {:.2f} мс, после сглаживания "
          "{:.2f} мс; фазы: симуляция {:.2f}, картинка {:.2f}, список {:.2f}, рендер {:.2f} мс, инстансов {} и в тенях {}, "
          "ландшафт в кэше {}",
          mean * 1000.0F, count / stats.sum, gpu ? fmt::format("{:.2f} мс", *gpu) : std::string("нет данных"),
          std::sqrt(stats.raw_deviation / count) * 1000.0F, std::sqrt(stats.smooth_deviation / count) * 1000.0F,
          stats.phases[0] / count * 1000.0F, stats.phases[1] / count * 1000.0F, stats.phases[2] / count * 1000.0F,
          stats.phases[3] / count * 1000.0F, draw_list.len(), draw_list.shadow_len(), world.landscape_cache.size());
    }
    stats = {};
  }

  overlay.count += 1;
  overlay.sum += raw;
  overlay.worst = std::isnan(overlay.worst) ? raw : std::max(overlay.worst, raw);
  if (overlay.sum >= overlay_period) {
    const OverlayStats done = overlay;
    overlay = {};
    if (!renderer) return;
    const auto figures = renderer->stats();
    const auto position = game.my_position();
    const std::string text = fmt::format(
        "{:.0f} к/с, кадр {:.1f} мс, худший {:.1f} мс, GPU {}\n{}, уровень {}{}\nэкран {}x{}, рендер {}x{}, масштаб "
        "{:.2f}\nсеть: {}, неподтверждённых вводов {}\nпозиция {}",
        static_cast<float>(done.count) / done.sum, done.sum / static_cast<float>(done.count) * 1000.0F,
        done.worst * 1000.0F, figures.gpu_ms ? fmt::format("{:.1f} мс", *figures.gpu_ms) : std::string("нет замера"),
        vexa_render::gpu::backend_name(figures.backend), vexa_render::profile::tier_name(figures.tier),
        figures.float_targets ? "" : ", БЕЗ HDR", figures.window_size.x, figures.window_size.y,
        figures.target_size.x, figures.target_size.y, figures.render_scale, network_word(game.status),
        game.pending_inputs.size(),
        position ? fmt::format("{:.1f} {:.1f} {:.1f}", position->x, position->y, position->z) : std::string("нет"));
    const auto log = app_log();
    if (log->should_log(spdlog::level::debug)) {
      std::string flat = text;
      for (std::size_t at = flat.find('\n'); at != std::string::npos; at = flat.find('\n', at))
        flat.replace(at, 1, " | ");
      const auto backlog = game.backlog ? std::optional(std::round(*game.backlog * 10.0F) / 10.0F) : std::nullopt;
      log->debug("{} | запас вводов на сервере {}", flat,
                 backlog ? fmt::format("Some({})", *backlog) : std::string("None"));
      log->trace("{}", flat);
    }
  }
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

void App::keys_and_buttons() {
  std::vector<input::KeyCode> keys = std::exchange(input.pressed_keys, {});
  std::vector<input::ButtonId> buttons = std::exchange(input.pressed_buttons, {});
  const auto* actions = game.sim.game ? &game.sim.game->actions : nullptr;
  for (const input::KeyCode key : keys) {
    using input::KeyCode;
    if (key == KeyCode::KeyF) buttons.push_back(input::ButtonId::use());
    if (key == KeyCode::KeyG) game.item_action(game::ItemAction{game::ItemAction::DropItem{from_glm(look_direction(input))}});
    if (key >= KeyCode::Digit1 && key <= KeyCode::Digit8)
      buttons.push_back(input::ButtonId::slot(static_cast<std::uint8_t>(static_cast<int>(key) -
                                                                        static_cast<int>(KeyCode::Digit1))));
    if (key == KeyCode::Tab && input.toggle_controls()) grab_cursor(false);
    if (key == KeyCode::Escape) {
      input.unlock();
      grab_cursor(false);
    }
    if (actions == nullptr) continue;
    const auto declared = std::ranges::find_if(*actions, [&](const auto& action) {
      return action.key && action_key(*action.key) == key;
    });
    if (declared != actions->end())
      buttons.push_back(input::ButtonId::action(static_cast<std::uint64_t>(declared - actions->begin())));
  }

  if (const auto strength = std::exchange(input.release, std::nullopt))
    game.item_action(game::ItemAction{game::ItemAction::UseItem{from_glm(aim_point), *strength}});

  for (const input::ButtonId button : buttons) {
    switch (button.kind) {
      case input::ButtonId::Kind::Use: game.use_nearby(); break;
      case input::ButtonId::Kind::Action:
        if (actions != nullptr && button.payload < actions->size())
          game.send_action((*actions)[button.payload].name, {});
        break;
      case input::ButtonId::Kind::Apply: break;
      case input::ButtonId::Kind::Slot:
        game.item_action(game::ItemAction{game::ItemAction::SelectSlot{static_cast<std::uint8_t>(button.payload)}});
        break;
      case input::ButtonId::Kind::Aim: input.toggle_aim(); break;
      case input::ButtonId::Kind::Script:
        if (button.payload < game.script_buttons.size()) game.press_button(game.script_buttons[button.payload].first);
        break;
      case input::ButtonId::Kind::Down: input.down_toggled = !input.down_toggled; break;
    }
  }
}

void App::client_effects() {
  using Effect = vexa_sim::client_scripts::ClientEffect;
  for (const auto& effect : game.client_effects) {
    std::visit(Overloaded{
                   [&](const Effect::Sound& sound) { audio.play(sound.name); },
                   [&](const Effect::Flash& flash) {
                     if (const auto id = game.net_id_of(flash.object))
                       world.flashes[*id] = {flash_seconds, flash.color};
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

void App::decay_effects(float dt) {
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
  decay_effects(smooth);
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

std::uint8_t App::down_toggle_offer() {
  const auto kind = game.my_body().kind;
  using vexa_core::body::BodyKind;
  const bool offered =
      input.touch_seen && (kind == BodyKind::Flyer || kind == BodyKind::Plane || game.my_swim().first);
  if (offered) return input.down_toggled ? hud::down_on : hud::down_off;
  input.down_toggled = false;
  return hud::down_hidden;
}

void App::render_game(AppClock::time_point now, float dt) {
  const auto list_start = AppClock::now();
  const glm::uvec2 size = surface_size();
  const auto aim_query = [&](glm::vec3 origin, glm::vec3 direction) {
    return to_glm(game.aim_point(from_glm(origin), from_glm(direction)));
  };
  std::optional<camera::OwnBody> own;
  if (const auto position = game.my_position())
    own = camera::OwnBody{.position = to_glm(*position), .eye_height = game.my_eye_height(), .scale = game.my_scale()};
  const camera::ViewInput view{.yaw = input.yaw,
                               .pitch = input.pitch,
                               .cursor_scheme = input.cursor_scheme,
                               .aim_held = input.aim_held,
                               .aim_toggled = input.aim_toggled,
                               .charging = input.charge.has_value(),
                               .aim_style = input.aim_style};
  const float t = seconds_since_start(now);
  const vexa_render::frame::Camera cam =
      camera::place_camera(camera, view, own, dt, t,
                           glm::vec2(size), aim_query);
  view::fill_world_draw_list(draw_list, world,
                             {.simulation = game.sim,
                              .world = game.sim_serial,
                              .visuals = visuals,
                              .culling = renderer->culling(cam),
                              .eye = cam.eye,
                              .own_character = game.own_net_id,
                              .first_person = view.first_person()});
  camera::remember_view(camera, cam, size);

  // Aim point and hover: through the cursor in the cursor scheme, else along the look.
  const bool through_cursor = input.cursor_scheme && input.cursor.has_value();
  const glm::vec3 direction =
      through_cursor ? camera::ray_through(camera, input.cursor->x, input.cursor->y, cam.eye) : look_direction(input);
  aim_point = aim_query(cam.eye, direction);
  hovered = through_cursor ? game.pick(from_glm(cam.eye), from_glm(direction), hovered_name) : std::nullopt;
  input.hover = hovered.has_value();

  for (const input::Point click : std::exchange(input.clicks, {})) {
    const glm::vec3 ray = camera::ray_through(camera, click.x, click.y, cam.eye);
    const glm::vec3 point = aim_query(cam.eye, ray);
    std::optional<std::string> name;
    if (const auto picked = game.pick(from_glm(cam.eye), from_glm(ray))) {
      game.use_object(picked->first);
      name = game.object_name(picked->first);
    }
    game.click(std::move(name), from_glm(point));
  }
  for (const input::Point tap : std::exchange(input.taps, {})) {
    const glm::vec3 ray = camera::ray_through(camera, tap.x, tap.y, cam.eye);
    const auto picked = game.pick(from_glm(cam.eye), from_glm(ray));
    if (picked && input.cursor_scheme)
      game.use_object(picked->first);
    else
      input.jump_pulse = tap_jump_samples;
  }
  // The HUD model; in the cursor scheme the prompt names what the cursor is on.
  game::Hud& hud = hud_model;
  game.hud_with_scripts(hud);
  if (input.cursor_scheme) {
    if (hovered) {
      if (!hud.prompt) hud.prompt.emplace();
      hud.prompt->assign(hovered_name);
    } else {
      hud.prompt.reset();
    }
  }
  // A charge needs a held item whose ammunition is at hand.
  input.charge_allowed = hud.selected && !hud.missing ? hud.hold_release : false;
  if (!input.charge_allowed) input.charge.reset();
  const std::uint8_t down_toggle = down_toggle_offer();
  std::string& hint = hint_text;
  control_hint(game.my_body().kind, game.my_swim().first, game.seated(), input, input_style && input_style->locked,
               hint);
  stats.phases[2] += std::chrono::duration<float>(AppClock::now() - list_start).count();

  const auto render_start = AppClock::now();
  const bool aiming = input.aiming();
  const auto* actions = game.sim.game ? &game.sim.game->actions : nullptr;
  const hud::HudView hud_view{
      .hud = hud,
      .actions = actions ? std::span<const vexa_game::validate::Action>(*actions)
                         : std::span<const vexa_game::validate::Action>(),
      .hint = hint,
      .view_proj = camera.view_proj,
      .cursor = input.cursor_scheme && input.cursor ? std::optional(glm::vec2(input.cursor->x, input.cursor->y))
                                                    : std::nullopt,
      .render_origin = camera.render_origin,
      .eye = cam.eye,
      .scale = ui_scale(),
      .charge = input.charge ? std::min(*input.charge, 1.0F) : 0.0F,
      .charging = input.charge.has_value(),
      .key_hints = !input.touch_seen,
      .aim_on = aiming,
      .crosshair = !input.cursor_scheme && (input.aim_held || input.aim_toggled || input.charge.has_value()),
      .down_toggle = down_toggle};
  hud::draw(renderer->painter(), hud_view, spare_buttons, hud_scratch);
  std::swap(input.buttons, spare_buttons);
  if (const auto liquid = game.liquid_at(from_glm(cam.eye)))
    renderer->set_underwater(glm::vec4(to_glm(liquid->look.fog_color), liquid->look.fog));
  else
    renderer->set_underwater(std::nullopt);
  renderer->render(cam, draw_list, t);
  world.end_frame();
  stats.phases[3] += std::chrono::duration<float>(AppClock::now() - render_start).count();
}

std::string control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input,
                         bool locked) {
  std::string hint;
  control_hint(body, swimming, seated, input, locked, hint);
  return hint;
}

void control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input, bool locked,
                  std::string& out) {
  using vexa_core::body::BodyKind;
  std::string_view body_hint;
  switch (body) {
    case BodyKind::Walker: break;
    case BodyKind::Car: body_hint = "W и S газ и тормоз, A и D руль"; break;
    case BodyKind::Flyer: body_hint = "W вперёд, пробел вверх, Shift вниз, мышь курс"; break;
    case BodyKind::Plane: body_hint = "W газ, разбег и пробел взлёт, A и D крен, пробел вверх, Shift вниз"; break;
    case BodyKind::Mount: body_hint = "WASD бег, пробел прыжок"; break;
    case BodyKind::Boat: body_hint = "W и S газ и тормоз, A и D руль"; break;
  }
  if (swimming) body_hint = "пробел вверх или на берег, Shift нырять";

  std::string_view mouse_hint;
  if (input.cursor_scheme) {
    mouse_hint = locked ? "ПКМ: вращать камеру" : "ПКМ: вращать камеру   Tab: захватить мышь";
  } else if (input.captured) {
    mouse_hint = locked ? "ПКМ: прицел   Esc: отпустить мышь" : "ПКМ: прицел   Esc: отпустить мышь   Tab: курсор";
  } else {
    mouse_hint = "щёлкните по игре, чтобы захватить мышь";
  }

  // Written in place, so that the string asked for every frame keeps its capacity.
  out.clear();
  if (seated) out.append("F выйти   ");
  out.append(body_hint);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t end = out.size();
  while (end > 0 && blank(out[end - 1])) --end;
  out.resize(end);
  std::size_t start = 0;
  while (start < out.size() && blank(out[start])) ++start;
  out.erase(0, start);
  if (out.empty()) {
    out.assign(mouse_hint);
  } else {
    out.append("   ").append(mouse_hint);
  }
}

}  // namespace vexa_client
