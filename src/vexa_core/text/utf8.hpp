#pragma once
// UTF-8 checks: well-formed texts (shortest forms only, no surrogates, nothing
// above U+10FFFF), their length in characters, and their characters one by one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace vexa_core::text {

// One character decoded from the front of a UTF-8 text.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;  // bytes it takes, 1 to 4
};

// The character at the front of `text`, or nothing when the text is empty or
// does not start with a well-formed sequence.
std::optional<CodePoint> first_code_point(std::string_view text);

// Whether the text holds only ASCII bytes, read a word at a time.
inline bool is_ascii(std::string_view text) {
  const char* at = text.data();
  const std::size_t size = text.size();
  const auto load = [at]<class Word>(std::size_t offset, Word) {
    Word word = 0;
    std::memcpy(&word, at + offset, sizeof word);
    return static_cast<std::uint64_t>(word);
  };
  std::uint64_t seen = 0;
  if (size >= 8) {
    for (std::size_t offset = 0; offset + 8 <= size; offset += 8) seen |= load(offset, std::uint64_t{});
    seen |= load(size - 8, std::uint64_t{});  // the tail, overlapping what was read
  } else if (size >= 4) {
    seen = load(0, std::uint32_t{}) | load(size - 4, std::uint32_t{});
  } else {
    for (std::size_t offset = 0; offset < size; ++offset) seen |= static_cast<unsigned char>(at[offset]);
  }
  return (seen & 0x8080808080808080ULL) == 0;
}

// The full check, for texts that hold bytes beyond ASCII.
bool is_valid_utf8_beyond_ascii(std::string_view text);

// Whether the text is well-formed UTF-8. Most texts (names, keys, wire texts)
// are short and plain ASCII, so that case is settled inline with a few word
// loads; only texts with other bytes go through the full check.
inline bool is_valid_utf8(std::string_view text) { return is_ascii(text) || is_valid_utf8_beyond_ascii(text); }

// The number of characters (code points) of a well-formed UTF-8 text, or
// nothing when it is not well-formed (stray continuation bytes, overlong forms,
// surrogates, values beyond U+10FFFF, a sequence cut short).
std::optional<std::size_t> utf8_length(std::string_view text);

}  // namespace vexa_core::text
