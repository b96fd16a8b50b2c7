#include "vexa_core/text/utf8.hpp"

#include "vexa_core/text/utf8_decode.hpp"

#include <cstdint>
#include <cstring>

namespace vexa_core::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

bool is_valid_utf8_beyond_ascii(std::string_view text) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::uint8_t* const end = at + text.size();
  while (at < end) {
    if (end - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    const std::uint8_t lead = *at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // Two-byte sequences (Cyrillic, most Latin letters) take the short road.
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (end - at < 2 || !is_continuation(at[1])) return false;
      at += 2;
      continue;
    }
    // The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
    // and code points above U+10FFFF (F4).
    std::uint8_t second_min = 0x80;
    std::uint8_t second_max = 0xBF;
    std::ptrdiff_t length = 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_min = 0xA0;
      if (lead == 0xED) second_max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_min = 0x90;
      if (lead == 0xF4) second_max = 0x8F;
    } else {
      return false;
    }
    if (end - at < length) return false;
    if (at[1] < second_min || at[1] > second_max) return false;
    for (std::ptrdiff_t index = 2; index < length; ++index) {
      if (!is_continuation(at[index])) return false;
    }
    at += length;
  }
  return true;
}

std::optional<CodePoint> first_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t length = 0;
  const char32_t value = decode_utf8(text, length);
  // The walking decoder stands one U+FFFD for each bad byte; a real U+FFFD takes three.
  if (value == replacement_character && length == 1) return std::nullopt;
  return CodePoint{value, length};
}

std::optional<std::size_t> utf8_length(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const auto character = first_code_point(text);
    if (!character) return std::nullopt;
    text.remove_prefix(character->length);
    ++count;
  }
  return count;
}

}  // namespace vexa_core::text
