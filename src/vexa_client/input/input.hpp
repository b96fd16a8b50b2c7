#pragma once
// The player's control state, fed by keyboard, mouse and touch events as they
// arrive and sampled once per frame into one PlayerInput. Two schemes: in the
// action scheme the mouse is captured and raw motion turns the camera; in the
// cursor scheme the pointer stays free, the left button clicks and a right drag
// turns the camera. Touch works in both. Main thread only.

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "vexa_client/input/key_code.hpp"
#include "vexa_client/input/screen_button.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/player_input.hpp"

namespace vexa_client::input {

using Point = vexa_core::Vec2;

enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };

// What the caller should do after a mouse button event.
enum class MouseReaction : std::uint8_t { Nothing, CaptureMouse };

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

struct TouchEvent {
  std::uint64_t id = 0;
  TouchPhase phase = TouchPhase::Started;
  double x = 0;  // window pixels
  double y = 0;
};

// What an active touch does, decided when it begins. (The alternatives carry
// no member initialisers: the variant value-initialises them.)
struct TouchRole {
  struct Button {
    bool charge;  // the button was the hold-and-release one
  };
  struct Stick {
    Point origin;
  };
  struct Look {
    float travel;  // logical pixels moved so far; a short touch is a tap
    Point last;
  };
  std::variant<Button, Stick, Look> role;
};

// A left press in progress in the cursor scheme.
struct Drag {
  Point start;
  float travel = 0;  // logical pixels
};

// Tunings of the controls.
inline constexpr float look_radians_per_pixel = 0.006F;
inline constexpr float key_turn_radians_per_second = 2.2F;
inline constexpr float click_travel_limit = 12.0F;  // logical pixels; a press that moved less is a click or tap
inline constexpr float stick_reach = 60.0F;         // logical pixels from the origin to a full stick
inline constexpr float pitch_upper_limit = 1.4F;
inline constexpr float pitch_lower_limit = -0.9F;
inline constexpr float aiming_pitch_lower_limit = -1.3F;
inline constexpr float default_yaw = 1.5707964F;  // π/2
inline constexpr float default_pitch = 0.45F;

struct Input {
  std::vector<KeyCode> pressed_keys;
  std::vector<ScreenButton> buttons;
  std::vector<ButtonId> pressed_buttons;
  std::vector<Point> clicks;
  std::vector<Point> taps;
  std::optional<Drag> drag;
  std::optional<float> charge;   // seconds held so far
  std::optional<float> release;  // a finished charge's strength, 0 to 1
  std::bitset<key_code_count> held;
  std::map<std::uint64_t, TouchRole> touches;
  Point stick;
  std::optional<Point> cursor;
  float screen_width = 1280;
  float scale = 1;
  float yaw = default_yaw;
  float pitch = default_pitch;
  float idle = 0;  // seconds since the camera was last turned by hand
  bool cursor_scheme = false;
  bool aim_style = false;
  bool scheme_locked = false;
  bool captured = false;
  bool right_drag = false;
  bool touch_seen = false;
  bool hover = false;
  bool aim_held = false;
  bool aim_toggled = false;
  bool down_toggled = false;
  bool charge_allowed = true;
  std::uint8_t jump_pulse = 0;

  void key(KeyCode code, bool pressed);
  bool is_held(KeyCode code) const { return held.test(index_of(code)); }
  bool any_held(std::span<const KeyCode> keys) const;
  // 1 when a positive key is held, -1 for a negative one, 0 for both or none.
  float axis(std::span<const KeyCode> negative, std::span<const KeyCode> positive) const;

  void cursor_moved(double x, double y);
  MouseReaction mouse_button(MouseButton button, bool pressed);
  void mouse_motion(double dx, double dy);
  void touch(const TouchEvent& event);

  vexa_core::world::PlayerInput sample(float dt);

  void set_buttons(std::vector<ScreenButton> laid_out) { buttons = std::move(laid_out); }
  void set_controls(bool cursor);
  bool toggle_controls();
  void set_aim_style(bool on);
  void toggle_aim();
  void unlock();
  void release_all();
  void follow_heading(float heading, float dt);
  void set_screen_width(std::uint32_t width);

  bool aiming() const { return aim_toggled || (aim_held && !cursor_scheme); }
  float pitch_lower() const { return aim_style && aiming() ? aiming_pitch_lower_limit : pitch_lower_limit; }

 private:
  void turn_by(float dx, float dy);
  void clamp_pitch();
  void start_charge();
  void finish_charge();
  void clear_scheme_state();
};

}  // namespace vexa_client::input
