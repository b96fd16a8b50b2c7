/*
 * Reads from a fresh cursor and returns either the filled file or the cursor's first failure.
 */
#include "vexa_game/file/read_game_file.hpp"

#include "vexa_game/file/json_reader.hpp"

namespace vexa_game::file {

std::expected<GameFile, ReadFailure> read_game_file(std::string_view text) {
  JsonReader reader(text);
  GameFile file;
  if (!read_value(reader, file)) return std::unexpected(reader.failure());
  return file;
}

}  // namespace vexa_game::file
