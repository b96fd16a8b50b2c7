#pragma once
// Physical keys, named by their position on a US layout as the W3C UI Events
// "code" values name them ("KeyA", "Digit1", "ShiftLeft"). A key the window
// service reports outside this set has no code and is not passed on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexa_client::input {

// clang-format off
enum class KeyCode : std::uint8_t {
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Tab, Space, Enter, Backspace, CapsLock,
  ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, MetaLeft, MetaRight,
  ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
  Insert, Delete, Home, End, PageUp, PageDown,
  Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Backquote, Comma, Period, Slash,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter,
};
// clang-format on

inline constexpr std::size_t key_code_count = static_cast<std::size_t>(KeyCode::NumpadEnter) + 1;

constexpr std::size_t index_of(KeyCode code) { return static_cast<std::size_t>(code); }

// The key's W3C code value, e.g. "KeyA".
std::string_view key_name(KeyCode code);

// The key whose W3C code value is exactly `name`, or none.
std::optional<KeyCode> key_from_name(std::string_view name);

}  // namespace vexa_client::input
