#pragma once

// The game file reader: one forward pass over the JSON text into `GameFile`.
//
// How records are read. Every record declares its keys once, as a field table.
// - Most records go through the record layer (record_layer.hpp): each value is
//   read straight from the text into its member as its key is met, with the
//   readers of value_readers.hpp for numbers, texts, lists and maps.
// - Tagged records, whose variant is named by a "type" key (`BehaviorDef`, the
//   launcher's `StartDef`), and the records that live only inside them
//   (`SeatDef`), go through a buffered value (buffered_value.hpp, read by
//   buffered_readers.hpp): the tag may stand anywhere among the keys, so the
//   value is first buffered whole and the chosen variant then read from it.
//
// Failure rule. The cursor (json_reader.hpp) keeps the first failure, with its
// path and position, and every reading function returns bool: false means a
// failure is recorded and the caller returns false at once, so nothing after
// the first failure is read and no later failure replaces it.

#include <expected>
#include <string_view>

#include "vexa_game/file/game_file.hpp"
#include "vexa_game/file/read_failure.hpp"

namespace vexa_game::file {

// Reads a whole game file text in one forward pass. Only the top-level record is
// read; whatever follows its closing brace or bracket is not examined.
std::expected<GameFile, ReadFailure> read_game_file(std::string_view text);

}  // namespace vexa_game::file
