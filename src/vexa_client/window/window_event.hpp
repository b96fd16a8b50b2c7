#pragma once
// The window and device events the application handles, in our own terms:
// positions and sizes in physical pixels, keys as physical key codes. The
// platform layer translates its events into these (sdl_events.hpp).

#include <cstdint>
#include <variant>

#include "vexa_client/input/input.hpp"
#include "vexa_client/input/key_code.hpp"

namespace vexa_client::window {

struct Resized {
  std::uint32_t width = 0;  // physical pixels
  std::uint32_t height = 0;
};
struct CloseRequested {};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  input::KeyCode code{};
  bool pressed = false;
  bool repeat = false;  // a press the system repeated while the key stays down
};
struct CursorMoved {
  double x = 0;  // physical pixels
  double y = 0;
};
struct MouseInput {
  input::MouseButton button = input::MouseButton::Left;
  bool pressed = false;
};
struct Touch {
  input::TouchEvent touch;  // position in physical pixels
};
struct ScaleFactorChanged {
  double scale = 1;  // physical pixels per logical pixel
};
// Raw mouse movement, reported whether or not the pointer is captured.
struct MouseMotion {
  double dx = 0;  // device units
  double dy = 0;
};
// The audio service lost an output device.
struct AudioDeviceRemoved {
  std::uint32_t device = 0;
};

using WindowEvent = std::variant<Resized, CloseRequested, Focused, KeyboardInput, CursorMoved, MouseInput, Touch,
                                 ScaleFactorChanged, MouseMotion, AudioDeviceRemoved>;

}  // namespace vexa_client::window
