#pragma once
// The built-in game's file with each script written inline, as a server must
// send it (a client never reads script files). Header-only, so that the game
// view's fuzz target, which links no test code, welcomes with the same text.

#include <expected>
#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "vexa_game/builtin/bundled_game.hpp"

namespace vexa_client::testing {

// The text, or the resolver's error for a script the built-in game lacks.
inline std::expected<std::string, std::string> builtin_game_file_with_scripts() {
  boost::json::value game = boost::json::parse(vexa_game::builtin::game_file_text());
  if (auto* scripts = game.as_object().if_contains("scripts")) {
    for (auto& [name, script] : scripts->as_object()) {
      auto& fields = script.as_object();
      const auto* file = fields.if_contains("file");
      if (file == nullptr) continue;
      auto text = vexa_game::builtin::resolve_script(std::string_view(file->as_string()));
      if (!text) return std::unexpected(std::move(text.error()));
      fields.erase("file");
      fields["source"] = std::move(*text);
    }
  }
  return boost::json::serialize(game);
}

}  // namespace vexa_client::testing
