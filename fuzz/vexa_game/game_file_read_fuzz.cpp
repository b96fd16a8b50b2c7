// Reads arbitrary bytes as a game file: the reader must fail with a message or
// succeed, never crash, hang or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexa_game/file/read_game_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = vexa_game::file::read_game_file(text);
  if (!result) {
    // A failure always says something.
    if (result.error().message.empty()) __builtin_trap();
  }
  return 0;
}
