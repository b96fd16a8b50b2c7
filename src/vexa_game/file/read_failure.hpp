#pragma once

#include <string>

namespace vexa_game::file {

// Why a game file text could not be read: where the failure was noticed, in the
// dotted path form of the game file's keys, and the reader's English message with
// its line and column. Both texts reach game authors unchanged.
struct ReadFailure {
  std::string path;
  std::string message;

  bool operator==(const ReadFailure&) const = default;
};

}  // namespace vexa_game::file
