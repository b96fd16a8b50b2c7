#include "vexa_core/text/utf8.hpp"

#include <cstdint>

namespace vexa_core::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

std::optional<CodePoint> first_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t smallest = 0;  // below it the form is overlong
  if (lead < 0x80U) {
    return CodePoint{lead, 1};
  } else if ((lead & 0xE0U) == 0xC0U) {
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
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (!is_continuation(byte)) return std::nullopt;
    code = (code << 6U) | (byte & 0x3FU);
  }
  if (code < smallest || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) return std::nullopt;
  return CodePoint{static_cast<char32_t>(code), length};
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
