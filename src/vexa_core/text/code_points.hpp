#pragma once
// Text lengths in characters (code points), as the limits of game files count
// them, and texts cut to a number of characters.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "vexa_core/text/utf8_decode.hpp"

namespace vexa_core::text {

// The number of code points of a UTF-8 text: every byte that does not continue a
// sequence starts one. Exact for well-formed text; a malformed one still gets a
// count between its character count and its byte count, without failing.
inline std::size_t code_point_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
}

// The first `limit` characters of a UTF-8 text. The cut never falls inside a
// character, so a cut text stays well-formed; an ill-formed byte counts as one
// character, as the decoder walks it.
inline std::string_view first_characters(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < limit && at < text.size(); ++count) decode_utf8(text, at);
  return text.substr(0, at);
}

// The longest front of a UTF-8 text of at most `bytes` bytes that ends
// between characters.
inline std::string_view first_bytes(std::string_view text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    decode_utf8(text, next);
    if (next > bytes) break;
    at = next;
  }
  return text.substr(0, at);
}

}  // namespace vexa_core::text
