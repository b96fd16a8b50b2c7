// The game's picture, once per frame with a renderer, in this order: the
// camera and the world's draw list, the aim point and what the cursor is on,
// clicks and taps on the world, the HUD model, the down toggle's offer and the
// control hint (the list phase), then the HUD itself, the underwater fog and
// the rendered frame (the render phase).

#include <algorithm>
#include <span>
#include <utility>

#include "vexa_client/app/app.hpp"
#include "vexa_client/app/control_hint.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_client {
namespace {

using vexa_core::from_glm;
using vexa_core::to_glm;

// A tap on nothing jumps for this many input samples.
constexpr std::uint8_t tap_jump_samples = 4;

}  // namespace

// Needs a renderer. The order matters: aiming, clicks and taps need the camera placed and
// remembered, the HUD prompt needs the hover result, and painting needs the hint and the down
// offer; the two timed spans go to `phases[2]` and `phases[3]`, averaged in take_frame_time.
void App::render_game(AppClock::time_point now, float dt) {
  const auto list_start = AppClock::now();
  const float seconds = seconds_since_start(now);
  const vexa_render::frame::Camera cam = place_camera_and_fill_list(dt, seconds);
  aim_and_hover(cam.eye);
  clicks_on_world(cam.eye);
  taps_on_world(cam.eye);
  fill_hud_model();
  const hud::DownToggle down_toggle = down_toggle_offer();
  // Written into `hint_text` in place; controls count as locked only once an input style has been
  // applied with `locked` set.
  control_hint(game.my_body().kind, game.my_swim().first, game.seated(), input, input_style && input_style->locked,
               hint_text);
  stats.phases[2] += std::chrono::duration<float>(AppClock::now() - list_start).count();

  const auto render_start = AppClock::now();
  paint_hud(cam, down_toggle);
  underwater_fog(cam.eye);
  renderer->render(cam, draw_list, seconds);
  // The world's per-frame bookkeeping ends only after the frame has been rendered.
  world.end_frame();
  stats.phases[3] += std::chrono::duration<float>(AppClock::now() - render_start).count();
}

// Converts between glm and the core vector type around the game's own aim query.
glm::vec3 App::aim_at(glm::vec3 origin, glm::vec3 direction) const {
  return to_glm(game.aim_point(from_glm(origin), from_glm(direction)));
}

glm::vec3 App::look_direction() const { return -camera::orbit_direction(input.yaw, input.pitch); }

// Without a reported position there is no own body, and the camera is placed with none; the aim
// callback lets placement query the game.
vexa_render::frame::Camera App::place_camera_and_fill_list(float dt, float seconds) {
  const glm::uvec2 size = surface_size();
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
  const vexa_render::frame::Camera cam =
      camera::place_camera(camera, view, own, dt, seconds, glm::vec2(size),
                           [this](glm::vec3 origin, glm::vec3 direction) { return aim_at(origin, direction); });
  view::fill_world_draw_list(draw_list, world,
                             {.simulation = game.sim,
                              .world = game.sim_serial,
                              .visuals = visuals,
                              .culling = renderer->culling(cam),
                              .eye = cam.eye,
                              .own_character = game.own_net_id,
                              .first_person = view.first_person()});
  // Stored before the clicks and taps, whose `ray_through` and the HUD's `view_proj` and
  // `render_origin` come from it.
  camera::remember_view(camera, cam, size);
  return cam;
}

void App::aim_and_hover(glm::vec3 eye) {
  // Through the cursor in the cursor scheme, else along the look.
  const bool through_cursor = input.cursor_scheme && input.cursor.has_value();
  const glm::vec3 direction =
      through_cursor ? camera::ray_through(camera, input.cursor->x, input.cursor->y, eye) : look_direction();
  aim_point = aim_at(eye, direction);
  // Only a ray through the cursor hovers anything; `pick` fills `hovered_name`, and `input.hover`
  // mirrors the result for the input side.
  hovered = through_cursor ? game.pick(from_glm(eye), from_glm(direction), hovered_name) : std::nullopt;
  input.hover = hovered.has_value();
}

void App::clicks_on_world(glm::vec3 eye) {
  // Clicks are moved out of `input`, so each is handled once.
  for (const input::Point click : std::exchange(input.clicks, {})) {
    const glm::vec3 ray = camera::ray_through(camera, click.x, click.y, eye);
    const glm::vec3 point = aim_at(eye, ray);
    std::optional<std::string> name;
    // A picked object is used, and its name goes with the click.
    if (const auto picked = game.pick(from_glm(eye), from_glm(ray))) {
      game.use_object(picked->first);
      name = game.object_name(picked->first);
    }
    // Every click reaches the client scripts, on an object or not.
    game.click(std::move(name), from_glm(point));
  }
}

void App::taps_on_world(glm::vec3 eye) {
  for (const input::Point tap : std::exchange(input.taps, {})) {
    const glm::vec3 ray = camera::ray_through(camera, tap.x, tap.y, eye);
    const auto picked = game.pick(from_glm(eye), from_glm(ray));
    // An object is used only when the tap hits one in the cursor scheme; a miss, or any tap
    // outside the cursor scheme, jumps instead.
    if (picked && input.cursor_scheme)
      game.use_object(picked->first);
    else
      input.jump_pulse = tap_jump_samples;
  }
}

void App::fill_hud_model() {
  // The game refills the model each frame; the prompt below overrides what it set.
  game.hud_with_scripts(hud_model);
  // In the cursor scheme the prompt names what the cursor is on.
  if (input.cursor_scheme) {
    if (hovered) {
      // Assigning into the existing string reuses its storage instead of making a new one.
      if (!hud_model.prompt) hud_model.prompt.emplace();
      hud_model.prompt->assign(hovered_name);
    } else {
      hud_model.prompt.reset();
    }
  }
  // A charge needs a held item whose ammunition is at hand.
  input.charge_allowed = hud_model.selected && !hud_model.missing ? hud_model.hold_release : false;
  // A charge already under way is dropped as soon as it stops being allowed.
  if (!input.charge_allowed) input.charge.reset();
}

hud::DownToggle App::down_toggle_offer() {
  const auto kind = game.my_body().kind;
  using vexa_core::body::BodyKind;
  // Offered only once touch input has been seen, and only to a flyer, a plane or a swimmer.
  const bool offered =
      input.touch_seen && (kind == BodyKind::Flyer || kind == BodyKind::Plane || game.my_swim().first);
  if (offered) return input.down_toggled ? hud::down_on : hud::down_off;
  // Clearing it here means the toggle starts off whenever it is offered again.
  input.down_toggled = false;
  return hud::down_hidden;
}

void App::paint_hud(const vexa_render::frame::Camera& cam, hud::DownToggle down_toggle) {
  // Without a loaded game the HUD gets an empty action list.
  const auto* actions = game.sim.game ? &game.sim.game->actions : nullptr;
  const hud::HudView hud_view{
      .hud = hud_model,
      .actions = actions ? std::span<const vexa_game::validate::Action>(*actions)
                         : std::span<const vexa_game::validate::Action>(),
      .hint = hint_text,
      .view_proj = camera.view_proj,
      .cursor = input.cursor_scheme && input.cursor ? std::optional(glm::vec2(input.cursor->x, input.cursor->y))
                                                    : std::nullopt,
      .render_origin = camera.render_origin,
      .eye = cam.eye,
      .scale = ui_scale(),
      .charge = input.charge ? std::min(*input.charge, 1.0F) : 0.0F,
      .charging = input.charge.has_value(),
      .key_hints = !input.touch_seen,
      .aim_on = input.aiming(),
      .crosshair = !input.cursor_scheme && (input.aim_held || input.aim_toggled || input.charge.has_value()),
      .down_toggle = down_toggle};
  // `hud::draw` fills `spare_buttons`; the swap makes that list `input.buttons` and turns the
  // previous one into the spare for the next frame.
  hud::draw(renderer->painter(), hud_view, spare_buttons, hud_scratch);
  std::swap(input.buttons, spare_buttons);
}

void App::underwater_fog(glm::vec3 eye) {
  // The fog colour goes in xyz and the liquid's fog value in w; an eye outside any liquid turns
  // the fog off.
  if (const auto liquid = game.liquid_at(from_glm(eye)))
    renderer->set_underwater(glm::vec4(to_glm(liquid->look.fog_color), liquid->look.fog));
  else
    renderer->set_underwater(std::nullopt);
}

}  // namespace vexa_client
