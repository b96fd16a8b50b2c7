/*
 * Trims Unicode white space from both ends of a UTF-8 text, removing only whole, well-formed
 * characters. A strict local decoder gives nothing for malformed bytes, so trimming stops at them.
 * The front is walked forwards; the back is walked by stepping over up to three continuation bytes
 * to the last character's start.
 */
#include "vexa_core/text/white_space.hpp"

#include <cstddef>
#include <optional>

namespace vexa_core::text {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The character starting at `at`, or nothing when the bytes there are no
// well-formed UTF-8 sequence.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  // `at` must be below text.size().
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  if (lead < 0x80U) return Decoded{lead, 1};
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2, code = lead & 0x1FU, smallest = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3, code = lead & 0x0FU, smallest = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4, code = lead & 0x07U, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[at + k]);
    if ((byte & 0xC0U) != 0x80U) return std::nullopt;
    code = (code << 6U) | (byte & 0x3FU);
  }
  // Overlong forms are refused too: C0 A0 would decode to 0x20, below 0x80, so an overlong space
  // is never trimmed.
  if (code < smallest || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) return std::nullopt;
  return Decoded{code, length};
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = decode_at(text, begin);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over continuation bytes to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) --start;
    const auto decoded = decode_at(text, start);
    // The character must end exactly at `end`: for a text ending C2 A0 A0, the step back lands on
    // C2, which decodes to two bytes and stops one short, so nothing is trimmed.
    if (!decoded || start + decoded->length != end || !is_white_space(decoded->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vexa_core::text
