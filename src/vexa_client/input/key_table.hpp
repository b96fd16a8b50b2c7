#pragma once
// What every key means, in one table: the held keys that move and turn the
// character (read by Input::sample), the pressed keys the frame turns into
// game commands, the window's debug keys, and the key names a game file may
// give its actions. The application acts on what this table answers, and the
// hints name the keys it holds.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vexa_client/input/key_code.hpp"

namespace vexa_client::input {

// Held keys, read at every sample: turning, the four walking directions,
// jumping and going down (swimming, flying).
inline constexpr std::array turn_left_keys{KeyCode::KeyQ, KeyCode::ArrowLeft};
inline constexpr std::array turn_right_keys{KeyCode::KeyE, KeyCode::ArrowRight};
inline constexpr std::array left_keys{KeyCode::KeyA};
inline constexpr std::array right_keys{KeyCode::KeyD};
inline constexpr std::array back_keys{KeyCode::KeyS};
inline constexpr std::array forward_keys{KeyCode::KeyW};
inline constexpr std::array jump_keys{KeyCode::Space};
inline constexpr std::array down_keys{KeyCode::ShiftLeft, KeyCode::ShiftRight};

// What a key pressed during play asks of the game or the input.
enum class GameCommand : std::uint8_t {
  none,
  use,              // the use button
  drop_item,        // the selected item, dropped along the look
  select_slot,      // inventory slot `GameKey::slot`
  toggle_controls,  // between the action and the cursor scheme
  release_mouse,
};

struct GameKey {
  GameCommand command = GameCommand::none;
  std::uint8_t slot = 0;  // for select_slot: first_slot_key is slot 0
  friend constexpr bool operator==(const GameKey&, const GameKey&) = default;
};

// The pressed keys of the game commands.
inline constexpr KeyCode use_key = KeyCode::KeyF;
inline constexpr KeyCode drop_item_key = KeyCode::KeyG;
inline constexpr KeyCode first_slot_key = KeyCode::Digit1;
inline constexpr KeyCode last_slot_key = KeyCode::Digit8;
inline constexpr KeyCode toggle_controls_key = KeyCode::Tab;
inline constexpr KeyCode release_mouse_key = KeyCode::Escape;

// The command of a key pressed during play. Every key may in addition fire a
// game file's action (action_key).
GameKey game_key(KeyCode key);

// The window's debug keys, acted on when pressed while a renderer exists.
enum class DebugCommand : std::uint8_t {
  none,
  next_time_of_day,  // T
  next_debug_view,   // F1
  toggle_taa,        // F2
  toggle_ssr,        // F3
};

DebugCommand debug_key(KeyCode key);

// The key names a game file may give its actions: "KeyA".."KeyZ", "Digit0".."Digit9".
std::optional<KeyCode> action_key(std::string_view name);

// A key as the hints name it: a letter or digit key by its character ("F"),
// Space as "пробел", either Shift as "Shift", Escape as "Esc", any other key by
// its code value ("Tab").
std::string_view hint_name(KeyCode key);

}  // namespace vexa_client::input
