#pragma once

// The built-in game "Собери кубики": the embedded game file and the resolver
// that knows exactly its four scripts. Loading it goes through validation like
// any other game file.

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace vexa_game::builtin {

inline constexpr std::string_view game_file_name = "collect.json";
inline constexpr std::array<std::string_view, 4> script_file_names{"collect-lobby.luau", "collect-finish.luau",
                                                                   "collect-hud.luau", "collect-rules.luau"};

// The text of the built-in game file.
std::string_view game_file_text();

// A fresh copy of the script of exactly that file name, or the error text
// "файла {} нет среди вшитых" for any other name.
std::expected<std::string, std::string> resolve_script(std::string_view file_name);

}  // namespace vexa_game::builtin
