/*
 * Maps each KeyCode to its W3C code string and back through one constexpr table indexed by the
 * enumeration's value, so a name lookup is a direct index and a reverse lookup is a linear scan.
 * Compile-time checks test the first key of each group and the last entry, and reject any empty
 * name. Together they catch a key added to or removed from only one of the two lists.
 */
#include "vexa_client/input/key_code.hpp"

#include <array>

namespace vexa_client::input {
namespace {

// Indexed by KeyCode; the order must follow the enumeration (checked below).
// clang-format off
constexpr std::array<std::string_view, key_code_count> names = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "Tab", "Space", "Enter", "Backspace", "CapsLock",
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight",
    "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
    "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote", "Backquote", "Comma",
    "Period", "Slash",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
    "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadDivide", "NumpadDecimal", "NumpadEnter",
};
// clang-format on

static_assert(names[index_of(KeyCode::Digit0)] == "Digit0");
// A key inserted or removed in one list but not the other shifts a checked entry and stops the
// build. Two keys swapped within one group are not caught.
static_assert(names[index_of(KeyCode::F1)] == "F1");
static_assert(names[index_of(KeyCode::ShiftLeft)] == "ShiftLeft");
static_assert(names[index_of(KeyCode::ArrowLeft)] == "ArrowLeft");
static_assert(names[index_of(KeyCode::Minus)] == "Minus");
static_assert(names[index_of(KeyCode::Numpad0)] == "Numpad0");
static_assert(names.back() == "NumpadEnter");
// A names list shorter than key_code_count leaves empty string views at its end, and this check
// finds them. A longer list does not compile at all.
constexpr bool every_key_named() {
  for (const auto name : names)
    if (name.empty()) return false;
  return true;
}
static_assert(every_key_named());

}  // namespace

// No search or bounds check: every KeyCode value indexes the table directly.
std::string_view key_name(KeyCode code) { return names[index_of(code)]; }

std::optional<KeyCode> key_from_name(std::string_view name) {
  // The match is exact and case-sensitive, so "keya" gives none. The found index converts back to
  // a KeyCode only because the table follows the enumeration's order.
  for (std::size_t index = 0; index < names.size(); ++index)
    if (names[index] == name) return static_cast<KeyCode>(index);
  return std::nullopt;
}

}  // namespace vexa_client::input
