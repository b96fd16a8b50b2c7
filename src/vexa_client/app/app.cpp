// The application's window, device and user events, the cursor grab and the
// menu's click. The per-frame driver is in frame.cpp, the keys in keys.cpp.

#include "vexa_client/app/app.hpp"

#include <SDL.h>

#include <algorithm>

#include "vexa_client/app/app_internal.hpp"
#include "vexa_client/hub/tickets.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_client/settings/render_settings.hpp"
#include "vexa_render/gpu/surface.hpp"

namespace vexa_client {
namespace {

// The window's inner size in physical pixels.
glm::uvec2 drawable_size(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  // Negative sizes from SDL are clamped to 0 before the conversion to unsigned.
  return {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

float window_scale(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const glm::uvec2 drawn = drawable_size(window);
  // Physical pixels per logical pixel: a 3200-pixel drawable in a 1600-wide window gives 2; a zero
  // width gives 1.
  return width > 0 ? static_cast<float>(drawn.x) / static_cast<float>(width) : 1.0F;
}

}  // namespace

// menu_shown is read from menu, which is declared, and so initialised, before it; started and
// last_frame begin at the same instant.
App::App(game::Game game_view, input::Input input_state, audio::Audio sound, AppClock::time_point now,
         std::unique_ptr<menu::Menu> start_menu)
    : game(std::move(game_view)),
      audio(std::move(sound)),
      input(std::move(input_state)),
      menu(std::move(start_menu)),
      menu_shown(menu != nullptr),
      started(now),
      last_frame(now) {}

float App::seconds_since_start(AppClock::time_point now) const {
  return std::chrono::duration<float>(now - started).count();
}

glm::uvec2 App::surface_size() const {
  // Before the renderer exists the window's drawable size is used, and before the window exists,
  // 1×1.
  if (renderer) return renderer->stats().window_size;
  return window ? drawable_size(window.get()) : glm::uvec2{1, 1};
}

void App::resumed() {
  // Runs once: later calls find the window and return.
  if (window) return;
  vexa_render::gpu::prepare_window_attributes();
  SDL_Window* made = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      window_logical_width, window_logical_height,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (made == nullptr) {
    app_log()->error("не удалось создать окно: {}", SDL_GetError());
    exit_requested = true;
    return;
  }
  window.reset(made);
  input.scale = std::max(window_scale(made), 0.1F);
  const glm::uvec2 size = drawable_size(made);
  auto created = vexa_render::renderer::Renderer::create(made, size.x, size.y, {.force_gl = force_gl()});
  // The renderer is made here but installed only by user_event through this posted event; if the
  // post fails it would never arrive, so the app exits.
  const bool posted = created ? post_user_event(RendererReady{std::move(*created)})
                              : post_user_event(RendererFailed{vexa_render::profile::error_text(created.error())});
  if (!posted) {
    app_log()->error("рендер не запустился: {}", SDL_GetError());
    exit_requested = true;
  }
}

void App::user_event(UserEvent event) {
  if (auto* failed = std::get_if<RendererFailed>(&event)) {
    app_log()->error("рендер не запустился: {}", failed->text);
    exit_requested = true;
    return;
  }
  // std::get throws if the event holds any other alternative.
  auto& made = std::get<RendererReady>(event).renderer;
  if (!made) return;
  if (window) {
    // Resized to the window's current drawable size, which may differ from the size the renderer
    // was created with.
    const glm::uvec2 size = drawable_size(window.get());
    made->resize(size.x, size.y);
    input.set_screen_width(size.x);
  }
  // The environment's settings are applied before the quality is logged, so the log shows the
  // result.
  apply_render_settings(*made, render_settings_from_environment());
  app_log()->info("настройки рендера: {}", vexa_render::profile::to_string(made->quality()));
  renderer = std::move(made);
}

void App::window_event(const window::WindowEvent& event) {
  std::visit(
      Overloaded{
          [&](const window::Resized& resized) {
            input.set_screen_width(resized.width);
            if (renderer) renderer->resize(resized.width, resized.height);
          },
          [&](const window::CloseRequested&) { exit_requested = true; },
          [&](const window::Focused& focused) {
            // Losing focus releases everything held, since the release events then go to another
            // window.
            if (!focused.focused) input.release_all();
          },
          [&](const window::KeyboardInput& key) {
            input.key(key.code, key.pressed);
            // Debug keys act only on a fresh press, and only once a renderer exists.
            if (renderer && key.pressed && !key.repeat) debug_key(key.code);
          },
          [&](const window::CursorMoved& moved) { input.cursor_moved(moved.x, moved.y); },
          [&](const window::MouseInput& mouse) {
            // A left click on the shown menu is the menu's; the game never sees it.
            if (menu_shown && mouse.button == input::MouseButton::Left && mouse.pressed) {
              menu_click();
              return;
            }
            if (input.mouse_button(mouse.button, mouse.pressed) == input::MouseReaction::CaptureMouse)
              grab_cursor(true);
          },
          [&](const window::Touch& touch) { input.touch(touch.touch); },
          [&](const window::ScaleFactorChanged& changed) {
            // Floored at 0.1, as in resumed, so a zero or negative factor never reaches the input.
            input.scale = std::max(static_cast<float>(changed.scale), 0.1F);
          },
          [&](const window::MouseMotion& motion) { input.mouse_motion(motion.dx, motion.dy); },
          [&](const window::AudioDeviceRemoved& removed) { audio.device_removed(removed.device); },
      },
      event);
}

void App::grab_cursor(bool grab) {
  // A request for the current state, or any call before the window exists, does nothing.
  if (grab == grabbed || !window) return;
  const char* failure = nullptr;
  if (grab) {
    // Relative mode locks the pointer; if SDL refuses it, the window grab is tried, and the error
    // is kept only when that fails too.
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
      SDL_SetWindowGrab(window.get(), SDL_TRUE);  // confined to the window instead of locked
      if (SDL_GetWindowGrab(window.get()) != SDL_TRUE) failure = SDL_GetError();
    }
  } else {
    if (SDL_SetRelativeMouseMode(SDL_FALSE) != 0) failure = SDL_GetError();
    SDL_SetWindowGrab(window.get(), SDL_FALSE);
  }
  // Failures are logged at debug level only; the cursor is hidden and grabbed is set to the
  // request either way, so the same request next time returns early.
  if (failure != nullptr) app_log()->debug("захват курсора: {}", failure);
  SDL_ShowCursor(grab ? SDL_DISABLE : SDL_ENABLE);
  grabbed = grab;
}

void App::menu_click() {
  // The click is ignored while the mouse is captured outside the cursor scheme, when there is no
  // menu, or when the cursor position is unknown.
  if ((!input.cursor_scheme && input.captured) || !menu || !input.cursor) return;
  const auto choice = menu->click(input.cursor->x, input.cursor->y);
  if (!choice) return;
  // Play joins the chosen game through the hub with tickets for its slug; any other choice starts
  // an offline game.
  if (choice->kind == menu::Choice::Kind::Play) {
    app_log()->info("из меню в игру {}", choice->slug);
    auto tickets = std::make_unique<hub::HubTickets>(menu->tickets(choice->slug));
    replace_game(game::Game::via_hub(std::move(tickets), connect_options()));
  } else {
    replace_game(game::Game::offline());
  }
  // The menu is hidden only after a choice; a click that yields none leaves it shown.
  menu_shown = false;
}

void App::replace_game(game::Game next) {
  game = std::move(next);
  // The new game's simulation counts its landscape generations afresh.
  world.forget_landscape();
}

}  // namespace vexa_client
