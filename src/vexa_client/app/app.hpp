#pragma once
// The application object: owns the game view, input, sound, the window and the
// renderer once they exist, and all per-frame state. The event loop (main.cpp)
// hands it every window event, the renderer's user event and one redraw per
// loop turn; `frame` is the per-frame driver. What each key means is the
// input's key table (input/key_table.hpp); the App acts on its answers.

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

#include "vexa_client/app/user_event.hpp"
#include "vexa_client/audio/audio.hpp"
#include "vexa_client/camera/camera.hpp"
#include "vexa_client/frame_clock/frame_clock.hpp"
#include "vexa_client/game/game.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/input/input.hpp"
#include "vexa_client/menu/menu.hpp"
#include "vexa_client/view/world_draw_list.hpp"
#include "vexa_client/window/window_event.hpp"
#include "vexa_client/window/window_title.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_client {

using AppClock = std::chrono::steady_clock;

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

  // The operations, grouped by the file under src/vexa_client/app/ that
  // defines them (named in each group's header).
  // --- app.cpp: window and user events, the cursor, the menu's click ---
  // Creates the window (once) and the renderer, which arrives as a user event.
  void resumed();
  void window_event(const window::WindowEvent& event);
  void user_event(UserEvent event);
  void grab_cursor(bool grab);
  // A left press while the menu is shown: the menu's choice, if any, starts a game.
  void menu_click();
  float seconds_since_start(AppClock::time_point now) const;

  // --- frame.cpp: the per-frame driver ---
  // At the current instant or at a given one (tests).
  void frame() { frame_at(AppClock::now()); }
  void frame_at(AppClock::time_point now);

 private:
  // --- app.cpp ---
  void replace_game(game::Game next);
  glm::uvec2 surface_size() const;

  // --- frame.cpp: the menu branch and the game's input settings ---
  void return_to_menu_if_fallen_offline();
  void menu_frame(AppClock::time_point now);
  float ui_scale() const;
  void apply_input_style();

  // --- frame_statistics.cpp: frame time, the five-second and the overlay statistics ---
  void take_frame_time(AppClock::time_point now, float& raw, float& smooth);

  // --- keys.cpp: debug keys, pressed keys and screen buttons, acted on as the key table says ---
  void debug_key(input::KeyCode code);
  void keys_and_buttons();

  // --- effects.cpp: water sounds and client-script effects ---
  void water_sounds(float dt);
  void client_effects();
  // The decay of flashes and camera shake by one frame.
  void apply_effects(float dt);

  // --- render_game.cpp: the game's picture, in the order of the frame ---
  void render_game(AppClock::time_point now, float dt);
  // Where a ray from `origin` first meets the world (the own body left out).
  glm::vec3 aim_at(glm::vec3 origin, glm::vec3 direction) const;
  // Where the camera looks, from the input's yaw and pitch.
  glm::vec3 look_direction() const;
  vexa_render::frame::Camera place_camera_and_fill_list(float dt, float seconds);
  void aim_and_hover(glm::vec3 eye);
  void clicks_on_world(glm::vec3 eye);
  void taps_on_world(glm::vec3 eye);
  void fill_hud_model();
  hud::DownToggle down_toggle_offer();
  void paint_hud(const vexa_render::frame::Camera& camera, hud::DownToggle down_toggle);
  void underwater_fog(glm::vec3 eye);
};

}  // namespace vexa_client
