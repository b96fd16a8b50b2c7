#pragma once
// The application object: owns the game view, input, sound, the window and the
// renderer once they exist, and all per-frame state. The event loop (main.cpp)
// hands it every window event, the renderer's user event and one redraw per
// loop turn; `frame` is the per-frame driver.

#include <SDL2/SDL_video.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <glm/vec3.hpp>

#include "vexa_client/audio/audio.hpp"
#include "vexa_client/camera/camera.hpp"
#include "vexa_client/frame_clock/frame_clock.hpp"
#include "vexa_client/game/game.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/input/input.hpp"
#include "vexa_client/menu/menu.hpp"
#include "vexa_client/app/user_event.hpp"
#include "vexa_client/view/world_draw_list.hpp"
#include "vexa_client/window/window_event.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_client {

using AppClock = std::chrono::steady_clock;

inline constexpr const char* window_title = "Игры Pelora";
inline constexpr int window_logical_width = 1600;
inline constexpr int window_logical_height = 900;
inline constexpr float max_frame_seconds = 0.25F;

// Five-second frame statistics for the debug log.
struct FrameStats {
  std::uint32_t count = 0;
  float sum = 0;
  float raw_deviation = 0;     // sums of squared deviations from the running mean
  float smooth_deviation = 0;
  std::array<float, 4> phases{};  // simulation, picture, list, render
};

// Half-second statistics for the overlay text.
struct OverlayStats {
  std::uint32_t count = 0;
  float sum = 0;
  float worst = 0;
};

// The game file's input section as last applied to the input.
struct InputStyle {
  bool cursor = false;
  bool locked = false;
  bool first_person = false;
  friend bool operator==(const InputStyle&, const InputStyle&) = default;
};

struct WindowCloser {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

class App {
 public:
  // With a start menu the app starts on it; without one it plays `game` at once.
  App(game::Game game, input::Input input, audio::Audio audio, AppClock::time_point now,
      std::unique_ptr<menu::Menu> start_menu = nullptr);

  game::Game game;
  audio::Audio audio;
  input::Input input;
  std::unique_ptr<menu::Menu> menu;  // present only when the program started on the menu
  bool menu_shown = false;
  // The window is declared first so that it outlives the renderer drawing into it.
  std::unique_ptr<SDL_Window, WindowCloser> window;
  std::unique_ptr<vexa_render::renderer::Renderer> renderer;
  AppClock::time_point started;
  AppClock::time_point last_frame;
  frame_clock::FrameClock clock;
  FrameStats stats;
  OverlayStats overlay;
  vexa_render::renderer::DrawList draw_list;
  camera::CameraState camera;
  std::vector<game::Visual> visuals;  // reused every frame
  view::WorldDrawState world;         // landscape cache, model history, flashes, highlights
  glm::vec3 aim_point{0.0F};
  std::optional<game::NetId> hovered;  // what the cursor is on
  std::string hovered_name;            // its prompt or name, rewritten in place every frame
  float last_submersion = 0;
  float bubble_timer = 0;
  bool grabbed = false;
  std::optional<InputStyle> input_style;
  std::vector<input::ScreenButton> spare_buttons;  // swapped with the input's, so neither reallocates
  // The HUD model, the draw's texts and the control hint, refilled every
  // frame in place so that a steady frame allocates nothing.
  game::Hud hud_model;
  hud::DrawScratch hud_scratch;
  std::string hint_text;
  bool exit_requested = false;  // the loop ends after the current turn

  // Creates the window (once) and the renderer, which arrives as a user event.
  void resumed();
  void window_event(const window::WindowEvent& event);
  void user_event(UserEvent event);
  void grab_cursor(bool grab);
  // A left press while the menu is shown: the menu's choice, if any, starts a game.
  void menu_click();
  // The per-frame driver, at the current instant or at a given one (tests).
  void frame() { frame_at(AppClock::now()); }
  void frame_at(AppClock::time_point now);

  float seconds_since_start(AppClock::time_point now) const;

 private:
  void debug_key(input::KeyCode code);
  void replace_game(game::Game next);
  void return_to_menu_if_fallen_offline();
  void menu_frame(AppClock::time_point now);
  float ui_scale() const;
  void take_frame_time(AppClock::time_point now, float& raw, float& smooth);
  void apply_input_style();
  void water_sounds(float dt);
  void keys_and_buttons();
  void client_effects();
  void decay_effects(float dt);
  void render_game(AppClock::time_point now, float dt);
  std::uint8_t down_toggle_offer();
  void paint_hud(const vexa_render::frame::Camera& camera);
  glm::uvec2 surface_size() const;
};

// The one-line control hint under the HUD, from the own body, swimming, a
// seat and the mouse's state; `locked` says the game fixed its controls.
std::string control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input,
                         bool locked);
// The same written over `out`.
void control_hint(vexa_core::body::BodyKind body, bool swimming, bool seated, const input::Input& input, bool locked,
                  std::string& out);

// The key names a game file may give its actions: "KeyA".."KeyZ", "Digit0".."Digit9".
std::optional<input::KeyCode> action_key(std::string_view name);

}  // namespace vexa_client
