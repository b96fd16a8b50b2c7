// Loads arbitrary bytes as a game file: reading and the whole validation must
// end with a game or a non-empty problem list, never crash, hang or read out of
// bounds. The resolver reads every ".luau" path as a small script, so file
// references get exercised and the built-in game loads whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexa_game/validate/load.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto resolver = [](std::string_view path) -> std::expected<std::string, std::string> {
    if (path.ends_with(".luau")) return std::string("return 1");
    return std::unexpected(std::string("нет файла"));
  };
  auto result = vexa_game::validate::load(text, resolver);
  if (!result) {
    if (result.error().empty()) __builtin_trap();
    for (const auto& problem : result.error()) {
      if (problem.message.empty()) __builtin_trap();
    }
  } else if (result->landscape == nullptr || result->far == nullptr || result->coarse == nullptr) {
    __builtin_trap();
  }
  return 0;
}
