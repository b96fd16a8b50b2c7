#include "vexa_game/builtin/bundled_game.hpp"

#include <algorithm>
#include <cassert>

#include "vexa_game/builtin/embedded_file.hpp"

namespace vexa_game::builtin {

namespace {

std::string_view embedded(std::string_view name) {
  for (const EmbeddedFile& file : collect_files()) {
    if (file.name == name) return file.bytes;
  }
  assert(false && "the build embeds every file of the built-in game");
  return {};
}

}  // namespace

std::string_view game_file_text() { return embedded(game_file_name); }

std::expected<std::string, std::string> resolve_script(std::string_view file_name) {
  // Names compare byte for byte; the game file is embedded too but is no script.
  if (std::find(script_file_names.begin(), script_file_names.end(), file_name) == script_file_names.end()) {
    return std::unexpected("файла " + std::string(file_name) + " нет среди вшитых");
  }
  return std::string(embedded(file_name));
}

}  // namespace vexa_game::builtin
