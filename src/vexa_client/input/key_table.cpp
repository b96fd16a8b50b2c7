/*
 * Answers what a pressed key means during play: a game command, a debug command, an action key a
 * game file names, or the short label the hints show.
 */
#include "vexa_client/input/key_table.hpp"

#include "vexa_game/validate/action_key.hpp"

namespace vexa_client::input {

// Slot keys are tested first as a range. Digit1 gives slot 0 and Digit8 gives slot 7, which relies
// on Digit1 to Digit8 being consecutive in KeyCode.
GameKey game_key(KeyCode key) {
  if (key >= first_slot_key && key <= last_slot_key)
    return {GameCommand::select_slot, static_cast<std::uint8_t>(index_of(key) - index_of(first_slot_key))};
  switch (key) {
    case use_key: return {GameCommand::use};
    case drop_item_key: return {GameCommand::drop_item};
    case toggle_controls_key: return {GameCommand::toggle_controls};
    case release_mouse_key: return {GameCommand::release_mouse};
    default: return {};
  }
}

DebugCommand debug_key(KeyCode key) {
  switch (key) {
    case KeyCode::KeyT: return DebugCommand::next_time_of_day;
    case KeyCode::F1: return DebugCommand::next_debug_view;
    case KeyCode::F2: return DebugCommand::toggle_taa;
    case KeyCode::F3: return DebugCommand::toggle_ssr;
    default: return DebugCommand::none;
  }
}

std::optional<KeyCode> action_key(std::string_view name) {
  // The game's name check runs first, so a valid code value such as "F1" still gives none unless
  // that check accepts it.
  if (!vexa_game::validate::is_action_key_name(name)) return std::nullopt;
  return key_from_name(name);
}

std::string_view hint_name(KeyCode key) {
  switch (key) {
    case KeyCode::Space: return "пробел";
    case KeyCode::ShiftLeft:
    case KeyCode::ShiftRight: return "Shift";
    case KeyCode::Escape: return "Esc";
    default: break;
  }
  // Every other key falls back to its code value with the "Key" or "Digit" prefix removed: KeyF
  // gives "F", Digit3 gives "3", and Tab stays "Tab".
  const std::string_view name = key_name(key);
  if (name.starts_with("Key")) return name.substr(3);
  if (name.starts_with("Digit")) return name.substr(5);
  return name;
}

}  // namespace vexa_client::input
