#pragma once
// Walking a UTF-8 text character by character for drawing: an ill-formed
// sequence becomes one U+FFFD per bad byte instead of stopping the walk.

#include <cstddef>
#include <string_view>

namespace vexa_core::text {

inline constexpr char32_t replacement_character = 0xFFFD;

// The character starting at `at`, advancing `at` past it. `at` must be below
// text.size().
constexpr char32_t decode_utf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t smallest = 0;  // below it the form is overlong
  if (lead < 0x80U) {
    ++at;
    return lead;
  }
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    code = lead & 0x1FU;
    smallest = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    code = lead & 0x0FU;
    smallest = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    code = lead & 0x07U;
    smallest = 0x10000;
  } else {
    ++at;
    return replacement_character;
  }
  if (text.size() - at < length) {
    ++at;
    return replacement_character;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if ((byte & 0xC0U) != 0x80U) {
      ++at;
      return replacement_character;
    }
    code = (code << 6U) | (byte & 0x3FU);
  }
  if (code < smallest || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) {
    ++at;
    return replacement_character;
  }
  at += length;
  return code;
}

}  // namespace vexa_core::text
