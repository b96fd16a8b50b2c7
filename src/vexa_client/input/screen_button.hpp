#pragma once
// On-screen buttons: what the HUD lays out each frame and the input hit-tests.

#include <compare>
#include <cstdint>
#include <span>

namespace vexa_client::input {

// One on-screen button's identity: a kind and, for some kinds, a payload.
struct ButtonId {
  enum class Kind : std::uint64_t {
    Use = 0,     // use the nearest usable object
    Action = 1,  // payload: index into the game's list of actions
    Apply = 2,   // the hold-and-release button: a charge inside the input, never reported as pressed
    Slot = 3,    // payload: inventory slot number
    Aim = 4,     // toggle aiming
    Script = 5,  // payload: index into the HUD's list of client-script buttons
    Down = 6,    // toggle the down flag
  };
  Kind kind = Kind::Use;
  std::uint64_t payload = 0;

  static constexpr ButtonId use() { return {Kind::Use, 0}; }
  static constexpr ButtonId action(std::uint64_t index) { return {Kind::Action, index}; }
  static constexpr ButtonId apply() { return {Kind::Apply, 0}; }
  static constexpr ButtonId slot(std::uint8_t slot) { return {Kind::Slot, slot}; }
  static constexpr ButtonId aim() { return {Kind::Aim, 0}; }
  static constexpr ButtonId script(std::uint64_t index) { return {Kind::Script, index}; }
  static constexpr ButtonId down() { return {Kind::Down, 0}; }

  friend constexpr bool operator==(const ButtonId&, const ButtonId&) = default;
};

// A button and its rectangle in window pixels.
struct ScreenButton {
  ButtonId id;
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;

  // Edges count as inside.
  constexpr bool contains(float x, float y) const {
    return left <= x && x <= left + width && top <= y && y <= top + height;
  }
};

// The first button in list order that contains the point, or null.
constexpr const ScreenButton* button_at(std::span<const ScreenButton> buttons, float x, float y) {
  for (const auto& button : buttons)
    if (button.contains(x, y)) return &button;
  return nullptr;
}

}  // namespace vexa_client::input
