#pragma once
// Writing one character as UTF-8, the counterpart of utf8_decode.hpp. Any value
// up to U+10FFFF is written as it is, surrogates included: the script
// language's escapes and its utf8.char write them so, and a game file's escaped
// surrogate pairs are joined into one character before they get here.

#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

namespace vexa_core::text {

// The UTF-8 form of one character: 1 to 4 bytes.
struct Utf8Bytes {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

constexpr Utf8Bytes encode_utf8(char32_t code) {
  assert(code <= 0x10FFFFU);
  Utf8Bytes out;
  const auto put = [&out](char32_t byte) { out.bytes[out.length++] = static_cast<char>(byte); };
  if (code < 0x80U) {
    put(code);
  } else if (code < 0x800U) {
    put(0xC0U | (code >> 6U));
    put(0x80U | (code & 0x3FU));
  } else if (code < 0x10000U) {
    put(0xE0U | (code >> 12U));
    put(0x80U | ((code >> 6U) & 0x3FU));
    put(0x80U | (code & 0x3FU));
  } else {
    put(0xF0U | (code >> 18U));
    put(0x80U | ((code >> 12U) & 0x3FU));
    put(0x80U | ((code >> 6U) & 0x3FU));
    put(0x80U | (code & 0x3FU));
  }
  return out;
}

inline void append_utf8(std::string& out, char32_t code) { out.append(encode_utf8(code).view()); }

}  // namespace vexa_core::text
