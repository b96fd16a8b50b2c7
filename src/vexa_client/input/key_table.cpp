#include "vexa_client/input/key_table.hpp"

namespace vexa_client::input {

GameKey game_key(KeyCode key) {
  if (key >= KeyCode::Digit1 && key <= KeyCode::Digit8)
    return {GameCommand::select_slot, static_cast<std::uint8_t>(index_of(key) - index_of(KeyCode::Digit1))};
  switch (key) {
    case KeyCode::KeyF: return {GameCommand::use};
    case KeyCode::KeyG: return {GameCommand::drop_item};
    case KeyCode::Tab: return {GameCommand::toggle_controls};
    case KeyCode::Escape: return {GameCommand::release_mouse};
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
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const bool letter_key = name.size() == 4 && name.starts_with("Key") && upper(name[3]);
  const bool digit_key = name.size() == 6 && name.starts_with("Digit") && digit(name[5]);
  if (!letter_key && !digit_key) return std::nullopt;
  return key_from_name(name);
}

}  // namespace vexa_client::input
