#pragma once
// The key names a game file may give its actions, as the validation accepts
// them and the client binds them: "KeyA".."KeyZ" and "Digit0".."Digit9".

#include <string_view>

namespace vexa_game::validate {

constexpr bool is_action_key_name(std::string_view name) {
  if (name.size() == 4 && name.starts_with("Key")) return name[3] >= 'A' && name[3] <= 'Z';
  if (name.size() == 6 && name.starts_with("Digit")) return name[5] >= '0' && name[5] <= '9';
  return false;
}

}  // namespace vexa_game::validate
