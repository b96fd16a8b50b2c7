#pragma once
// Text lengths in characters (code points), as the limits of game files count them.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vexa_core::text {

// The number of code points of a UTF-8 text: every byte that does not continue a
// sequence starts one. Exact for well-formed text; a malformed one still gets a
// count between its character count and its byte count, without failing.
inline std::size_t code_point_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
}

}  // namespace vexa_core::text
