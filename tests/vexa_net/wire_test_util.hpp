/*
 * Turns hand-written hex texts into bytes and back, and joins byte vectors, so tests can compare
 * encodings as readable text. encode_one and decode_one run the generic wire codec on a single
 * value through a Writer or Reader over one buffer. The PrintTo overloads make gtest print codec
 * failures as their texts.
 */
#pragma once
// Helpers of the codec tests: hex texts to bytes and back, and the generic
// codec applied to one value.

#include <cstdint>
#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_net/codec_error.hpp"
#include "vexa_net/wire/codec.hpp"
#include "vexa_net/wire/message_records.hpp"

namespace vexa_net {

// Failures print as their texts in test output.
inline void PrintTo(const CodecError& error, std::ostream* out) { *out << error.text(); }
inline void PrintTo(CodecFailure failure, std::ostream* out) { *out << failure_text(failure); }

}  // namespace vexa_net

namespace vexa_net::test {

// "00 18 0a" -> {0x00, 0x18, 0x0A}; blanks are ignored.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char character : text) {
    int nibble = -1;
    if (character >= '0' && character <= '9') nibble = character - '0';
    if (character >= 'a' && character <= 'f') nibble = character - 'a' + 10;
    if (character >= 'A' && character <= 'F') nibble = character - 'A' + 10;
    // Any character that is not a hex digit is skipped, not only blanks, and a trailing unpaired
    // nibble is dropped, so "ABC" gives the single byte AB.
    if (nibble < 0) continue;
    if (high < 0) {
      high = nibble;
    } else {
      // Two nibbles make one byte: "0a" gives 0 * 16 + 10 = 10.
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
      high = -1;
    }
  }
  return bytes;
}

inline std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    // Spaces go only between bytes, so an empty vector gives an empty text.
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

// left is taken by value, so the caller's vector stays untouched and the copy becomes the result.
inline std::vector<std::uint8_t> concat(std::vector<std::uint8_t> left, const std::vector<std::uint8_t>& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

template <class T>
std::vector<std::uint8_t> encode_one(const T& value) {
  std::vector<std::uint8_t> out;
  wire::Writer writer(out);
  wire::encode_value(writer, value);
  // out is returned only after finish(), once the writer is done with it.
  writer.finish();
  return out;
}

template <class T>
std::expected<T, CodecFailure> decode_one(const std::vector<std::uint8_t>& bytes) {
  wire::Reader reader(bytes);
  // T must be default-constructible to give decode_value a target.
  T value{};
  wire::decode_value(reader, value);
  // decode_value reports nothing itself, so the failure is read from the reader afterwards; bytes
  // left over after the value are not checked.
  if (const auto failure = reader.failure()) return std::unexpected(*failure);
  return value;
}

}  // namespace vexa_net::test
