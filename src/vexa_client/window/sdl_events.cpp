/*
 * Maps SDL events to WindowEvents. translate switches on the event type and hands window and
 * finger events to helpers, all writing into one TranslatedEvents of at most two entries.
 * Positions are turned into physical pixels with the WindowMetrics scale, while raw mouse movement
 * stays in device units. Keys go through a linear search of the scancode table, which the
 * static_assert keeps the same size as the key code list, and events SDL synthesises between mouse
 * and touch are dropped so each input arrives once.
 */
#include "vexa_client/window/sdl_events.hpp"

#include <SDL.h>

#include <cmath>

namespace vexa_client::window {
namespace {

using input::KeyCode;

// One row of the table from SDL's position-based scancode to the matching physical key code.
struct ScancodeKey {
  SDL_Scancode scancode;
  KeyCode code;
};

// SDL's scancodes are USB HID usages, named by position on a US layout like our codes.
// clang-format off
constexpr ScancodeKey scancode_keys[] = {
    {SDL_SCANCODE_A, KeyCode::KeyA}, {SDL_SCANCODE_B, KeyCode::KeyB}, {SDL_SCANCODE_C, KeyCode::KeyC},
    {SDL_SCANCODE_D, KeyCode::KeyD}, {SDL_SCANCODE_E, KeyCode::KeyE}, {SDL_SCANCODE_F, KeyCode::KeyF},
    {SDL_SCANCODE_G, KeyCode::KeyG}, {SDL_SCANCODE_H, KeyCode::KeyH}, {SDL_SCANCODE_I, KeyCode::KeyI},
    {SDL_SCANCODE_J, KeyCode::KeyJ}, {SDL_SCANCODE_K, KeyCode::KeyK}, {SDL_SCANCODE_L, KeyCode::KeyL},
    {SDL_SCANCODE_M, KeyCode::KeyM}, {SDL_SCANCODE_N, KeyCode::KeyN}, {SDL_SCANCODE_O, KeyCode::KeyO},
    {SDL_SCANCODE_P, KeyCode::KeyP}, {SDL_SCANCODE_Q, KeyCode::KeyQ}, {SDL_SCANCODE_R, KeyCode::KeyR},
    {SDL_SCANCODE_S, KeyCode::KeyS}, {SDL_SCANCODE_T, KeyCode::KeyT}, {SDL_SCANCODE_U, KeyCode::KeyU},
    {SDL_SCANCODE_V, KeyCode::KeyV}, {SDL_SCANCODE_W, KeyCode::KeyW}, {SDL_SCANCODE_X, KeyCode::KeyX},
    {SDL_SCANCODE_Y, KeyCode::KeyY}, {SDL_SCANCODE_Z, KeyCode::KeyZ},
    // SDL numbers the digit row 1 to 9, then 0.
    {SDL_SCANCODE_0, KeyCode::Digit0}, {SDL_SCANCODE_1, KeyCode::Digit1}, {SDL_SCANCODE_2, KeyCode::Digit2},
    {SDL_SCANCODE_3, KeyCode::Digit3}, {SDL_SCANCODE_4, KeyCode::Digit4}, {SDL_SCANCODE_5, KeyCode::Digit5},
    {SDL_SCANCODE_6, KeyCode::Digit6}, {SDL_SCANCODE_7, KeyCode::Digit7}, {SDL_SCANCODE_8, KeyCode::Digit8},
    {SDL_SCANCODE_9, KeyCode::Digit9},
    {SDL_SCANCODE_F1, KeyCode::F1}, {SDL_SCANCODE_F2, KeyCode::F2}, {SDL_SCANCODE_F3, KeyCode::F3},
    {SDL_SCANCODE_F4, KeyCode::F4}, {SDL_SCANCODE_F5, KeyCode::F5}, {SDL_SCANCODE_F6, KeyCode::F6},
    {SDL_SCANCODE_F7, KeyCode::F7}, {SDL_SCANCODE_F8, KeyCode::F8}, {SDL_SCANCODE_F9, KeyCode::F9},
    {SDL_SCANCODE_F10, KeyCode::F10}, {SDL_SCANCODE_F11, KeyCode::F11}, {SDL_SCANCODE_F12, KeyCode::F12},
    {SDL_SCANCODE_ESCAPE, KeyCode::Escape}, {SDL_SCANCODE_TAB, KeyCode::Tab},
    {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_RETURN, KeyCode::Enter},
    {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
    {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft}, {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
    {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft}, {SDL_SCANCODE_RCTRL, KeyCode::ControlRight},
    {SDL_SCANCODE_LALT, KeyCode::AltLeft}, {SDL_SCANCODE_RALT, KeyCode::AltRight},
    {SDL_SCANCODE_LGUI, KeyCode::MetaLeft}, {SDL_SCANCODE_RGUI, KeyCode::MetaRight},
    {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft}, {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},
    {SDL_SCANCODE_UP, KeyCode::ArrowUp}, {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
    {SDL_SCANCODE_INSERT, KeyCode::Insert}, {SDL_SCANCODE_DELETE, KeyCode::Delete},
    {SDL_SCANCODE_HOME, KeyCode::Home}, {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
    {SDL_SCANCODE_MINUS, KeyCode::Minus}, {SDL_SCANCODE_EQUALS, KeyCode::Equal},
    {SDL_SCANCODE_LEFTBRACKET, KeyCode::BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, KeyCode::BracketRight},
    {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash}, {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote}, {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
    {SDL_SCANCODE_COMMA, KeyCode::Comma}, {SDL_SCANCODE_PERIOD, KeyCode::Period},
    {SDL_SCANCODE_SLASH, KeyCode::Slash},
    {SDL_SCANCODE_KP_0, KeyCode::Numpad0}, {SDL_SCANCODE_KP_1, KeyCode::Numpad1}, {SDL_SCANCODE_KP_2, KeyCode::Numpad2},
    {SDL_SCANCODE_KP_3, KeyCode::Numpad3}, {SDL_SCANCODE_KP_4, KeyCode::Numpad4}, {SDL_SCANCODE_KP_5, KeyCode::Numpad5},
    {SDL_SCANCODE_KP_6, KeyCode::Numpad6}, {SDL_SCANCODE_KP_7, KeyCode::Numpad7}, {SDL_SCANCODE_KP_8, KeyCode::Numpad8},
    {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
    {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadAdd}, {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadSubtract},
    {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply}, {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide},
    {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal}, {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter},
};
// clang-format on
static_assert(std::size(scancode_keys) == input::key_code_count, "every key code has its scancode");

// Every button other than left, right and middle becomes Other.
input::MouseButton mouse_button_of(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return input::MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return input::MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return input::MouseButton::Middle;
    default:
      return input::MouseButton::Other;
  }
}

// Window coordinates times the scale, rounded to nearest: 801 at scale 1.5 gives 1201.5, rounded
// to 1202; a zero or negative size gives 0 rather than wrapping in the unsigned cast.
std::uint32_t physical(Sint32 size, double scale) {
  return size > 0 ? static_cast<std::uint32_t>(std::lround(size * scale)) : 0;
}

void translate_window_event(const SDL_WindowEvent& event, const WindowMetrics& metrics, TranslatedEvents& out) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // A move to a display of another density changes size and scale together.
      const double scale = metrics.scale_factor();
      // Sizes come in window coordinates, so they are scaled to pixels before Resized is sent.
      out.add(Resized{physical(event.data1, scale), physical(event.data2, scale)});
      // ScaleFactorChanged follows every resize even when the scale is unchanged, so a density
      // change carried by the resize is never missed.
      out.add(ScaleFactorChanged{scale});
      return;
    }
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // This event exists only from SDL 2.0.18 on; with older headers a move between displays
    // reports its new scale only through a size change.
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      out.add(ScaleFactorChanged{metrics.scale_factor()});
      return;
#endif
    case SDL_WINDOWEVENT_CLOSE:
      out.add(CloseRequested{});
      return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.add(Focused{true});
      return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.add(Focused{false});
      return;
    // Other window events, such as moves and minimising, produce nothing.
    default:
      return;
  }
}

void translate_finger(const SDL_TouchFingerEvent& finger, input::TouchPhase phase, const WindowMetrics& metrics,
                      TranslatedEvents& out) {
  // Fingers SDL made up from the mouse would arrive twice.
  if (finger.touchId == SDL_MOUSE_TOUCHID) return;
  // Finger positions are fractions of the window.
  input::TouchEvent touch;
  // SDL's signed finger id is kept bit for bit in the unsigned field.
  touch.id = static_cast<std::uint64_t>(finger.fingerId);
  touch.phase = phase;
  // Fractions are multiplied by the drawable size directly, so no scale factor is needed: 0.25
  // across a 1600-pixel drawable is 400.
  touch.x = static_cast<double>(finger.x) * metrics.drawable_width;
  touch.y = static_cast<double>(finger.y) * metrics.drawable_height;
  out.add(Touch{touch});
}

}  // namespace

double WindowMetrics::scale_factor() const {
  // A zero or negative width gives 1, so later multiplications leave values unchanged.
  if (window_width <= 0 || drawable_width <= 0) return 1.0;
  // An 800-wide window drawn into 1600 pixels gives 2.0; the heights are not consulted.
  return static_cast<double>(drawable_width) / static_cast<double>(window_width);
}

std::optional<input::KeyCode> key_from_scancode(int scancode) {
  // A scancode missing from the table yields no key, and translate then drops the key event.
  for (const auto& entry : scancode_keys)
    if (entry.scancode == scancode) return entry.code;
  return std::nullopt;
}

TranslatedEvents translate(const SDL_Event& event, const WindowMetrics& metrics) {
  TranslatedEvents out;
  // Computed once for the mouse motion case; the window and finger helpers read the metrics
  // themselves.
  const double scale = metrics.scale_factor();
  switch (event.type) {
    case SDL_QUIT:
      out.add(CloseRequested{});
      break;
    case SDL_WINDOWEVENT:
      translate_window_event(event.window, metrics, out);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const auto code = key_from_scancode(event.key.keysym.scancode))
        out.add(KeyboardInput{*code, event.type == SDL_KEYDOWN, event.key.repeat != 0});
      break;
    case SDL_MOUSEMOTION:
      // Pointer events SDL made up from touches: the fingers arrive on their own.
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      // SDL gives the cursor in window coordinates; scaling puts it in the same physical pixels as
      // Resized.
      out.add(CursorMoved{event.motion.x * scale, event.motion.y * scale});
      // Relative movement as the device reported it; the input divides by the scale itself.
      if (event.motion.xrel != 0 || event.motion.yrel != 0)
        out.add(MouseMotion{static_cast<double>(event.motion.xrel), static_cast<double>(event.motion.yrel)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // As with motion, clicks SDL synthesised from touches are skipped since the fingers already
      // report them.
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      out.add(MouseInput{mouse_button_of(event.button.button), event.type == SDL_MOUSEBUTTONDOWN});
      break;
    case SDL_FINGERDOWN:
      translate_finger(event.tfinger, input::TouchPhase::Started, metrics, out);
      break;
    case SDL_FINGERMOTION:
      translate_finger(event.tfinger, input::TouchPhase::Moved, metrics, out);
      break;
    case SDL_FINGERUP:
      translate_finger(event.tfinger, input::TouchPhase::Ended, metrics, out);
      break;
    case SDL_AUDIODEVICEREMOVED:
      // Only lost playback devices are reported; removed capture devices are ignored.
      if (event.adevice.iscapture == 0) out.add(AudioDeviceRemoved{event.adevice.which});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace vexa_client::window
