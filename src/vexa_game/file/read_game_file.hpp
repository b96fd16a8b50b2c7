#pragma once

#include <expected>
#include <string_view>

#include "vexa_game/file/game_file.hpp"
#include "vexa_game/file/read_failure.hpp"

namespace vexa_game::file {

// Reads a whole game file text in one forward pass. Only the top-level record is
// read; whatever follows its closing brace or bracket is not examined.
std::expected<GameFile, ReadFailure> read_game_file(std::string_view text);

}  // namespace vexa_game::file
