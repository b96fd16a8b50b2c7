/*
 * Replaces invalid UTF-8 with U+FFFD. sequence_length checks the lead byte and then the
 * continuation bytes, and only the first continuation byte gets a narrowed range. The loop copies
 * each valid sequence, or appends one replacement and skips the invalid prefix.
 */
#include "vexa_script/host/utf8_lossy.hpp"

namespace vexa_script {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `at`, or the length of the maximal
// prefix of one (at least 1) negated when it is invalid.
int sequence_length(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int need = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // Narrowing only the first continuation byte rules out overlong forms after E0 and F0,
    // surrogates after ED, and code points above U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // 80..C1 and F5..FF never start a sequence, so that single byte is replaced.
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // A sequence cut off by the end is one invalid prefix: E2 82 at the end returns -2, giving one
    // U+FFFD for both bytes.
    if (at + i >= bytes.size()) return -i;
    const unsigned char next = byte(at + i);
    const unsigned char lower = i == 1 ? low : 0x80;
    const unsigned char upper = i == 1 ? high : 0xBF;
    if (next < lower || next > upper) return -i;
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  utf8_lossy(bytes, text);
  return text;
}

void utf8_lossy(std::string_view bytes, std::string& text) {
  text.clear();
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length > 0) {
      text.append(bytes.substr(at, static_cast<size_t>(length)));
      at += static_cast<size_t>(length);
    } else {
      text.append(replacement);
      // -length is at least 1, so the loop always advances.
      at += static_cast<size_t>(-length);
    }
  }
}

}  // namespace vexa_script
