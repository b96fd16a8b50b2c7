#pragma once
// UTF-8 validation of texts on the wire: shortest forms only, no surrogates,
// nothing above U+10FFFF. Most texts are short and plain ASCII, so that case is
// settled inline with a few word loads; only texts with other bytes go through
// the full check.

#include <cstdint>
#include <cstring>
#include <span>

namespace vexa_net::wire {

// The full check, for texts that hold bytes beyond ASCII.
bool is_valid_utf8_beyond_ascii(std::span<const std::uint8_t> bytes);

inline bool is_ascii(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* at = bytes.data();
  const std::size_t size = bytes.size();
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
    for (std::size_t offset = 0; offset < size; ++offset) seen |= at[offset];
  }
  return (seen & 0x8080808080808080ULL) == 0;
}

inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  return is_ascii(bytes) || is_valid_utf8_beyond_ascii(bytes);
}

}  // namespace vexa_net::wire
