/*
 * Checks the UTF-8 helpers against one another. is_valid_utf8 and utf8_length must agree on which
 * byte strings are well formed, utf8_length counts code points, and what append_utf8 writes must
 * be read back by decode_utf8. The cases sit at each sequence length's boundaries and cover the
 * usual ways a sequence goes wrong: stray continuation bytes, truncation, overlong forms,
 * surrogates and values above U+10FFFF.
 */
#include "vexa_core/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vexa_core/text/utf8_decode.hpp"
#include "vexa_core/text/utf8_encode.hpp"

namespace vexa_core::text {
namespace {

TEST(Utf8Valid, AcceptsOnlyWellFormedTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // Two cases run past eight bytes. One of them ends with a sequence cut short right after eight
  // ASCII bytes, so a malformed tail following an ASCII run is checked as well as a clean run.
  const Case cases[] = {
      {"empty", std::string("", 0), true},
      {"ascii longer than a word", std::string("\x41\x42\x43\x44\x45\x46\x47\x48\x49\x4A", 10), true},
      {"cyrillic", std::string("\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA", 10), true},
      {"three-byte euro", std::string("\xE2\x82\xAC", 3), true},
      {"four-byte emoji", std::string("\xF0\x9F\x98\x80", 4), true},
      {"largest code point", std::string("\xF4\x8F\xBF\xBF", 4), true},
      {"lone continuation", std::string("\x80", 1), false},
      {"C3 28", std::string("\xC3\x28", 2), false},
      {"overlong slash", std::string("\xC0\xAF", 2), false},
      {"overlong three-byte", std::string("\xE0\x80\xAF", 3), false},
      {"surrogate", std::string("\xED\xA0\x80", 3), false},
      {"above U+10FFFF", std::string("\xF4\x90\x80\x80", 4), false},
      {"F5 lead", std::string("\xF5\x80\x80\x80", 4), false},
      {"cut after ascii run", std::string("\x41\x42\x43\x44\x45\x46\x47\x48\xE2\x82", 10), false},
      {"two-byte lead at the end", std::string("\xD0\x98\xD0", 3), false},
      {"overlong two-byte C1", std::string("\xC1\xBF", 2), false},
      {"bad third byte", std::string("\xE2\x82\x41", 3), false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(is_valid_utf8(row.text), row.valid) << row.name;
    // The character decoder agrees with the validator.
    EXPECT_EQ(utf8_length(row.text).has_value(), row.valid) << row.name;
  }
}

TEST(Utf8Length, CountsCharactersAndRefusesMalformedText) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> expected;
  };
  // The embedded-zero text is built with an explicit length of 3, so the NUL byte counts as a
  // character rather than ending the text.
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "torso", 5},
      {"Cyrillic, two bytes each", "Игрок", 5},
      {"three-byte sign", "\xE2\x82\xAC", 1},
      {"four-byte emoji", "\xF0\x9F\x98\x80", 1},
      {"largest code point", "\xF4\x8F\xBF\xBF", 1},
      {"stray continuation byte", "\x80", std::nullopt},
      {"lead byte then ASCII", "\xC3\x28", std::nullopt},
      {"cut short at the end", "ab\xE2\x82", std::nullopt},
      {"overlong slash", "\xC0\xAF", std::nullopt},
      {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
      {"surrogate half", "\xED\xA0\x80", std::nullopt},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"invalid lead byte", "\xFF", std::nullopt},
      {"embedded zero counts", std::string("a\0b", 3), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_length(c.text), c.expected) << c.name;
}

TEST(Utf8Encode, WritesTheShortestFormAtEachLengthBoundary) {
  struct Case {
    const char* name;
    char32_t code;
    std::string bytes;
  };
  // Each boundary pair, such as 0x7FF and 0x800, is where the encoding grows by one byte, here
  // from two bytes to three.
  const Case cases[] = {
      {"zero", 0x0, std::string("\0", 1)},
      {"last one-byte", 0x7F, "\x7F"},
      {"first two-byte", 0x80, "\xC2\x80"},
      {"Cyrillic И", 0x418, "\xD0\x98"},
      {"last two-byte", 0x7FF, "\xDF\xBF"},
      {"first three-byte", 0x800, "\xE0\xA0\x80"},
      {"euro sign", 0x20AC, "\xE2\x82\xAC"},
      {"surrogate written as it is", 0xD800, "\xED\xA0\x80"},
      {"last three-byte", 0xFFFF, "\xEF\xBF\xBF"},
      {"first four-byte", 0x10000, "\xF0\x90\x80\x80"},
      {"largest code point", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Starting from "a" shows that append_utf8 adds after existing content rather than replacing
    // it.
    std::string written = "a";
    append_utf8(written, c.code);
    EXPECT_EQ(written, "a" + c.bytes) << c.name;
    if (c.code >= 0xD800 && c.code <= 0xDFFF) continue;  // the decoder refuses surrogates
    // decode_utf8 reads one code point starting at `at` and moves `at` past it, so `at` must end
    // at the sequence's length, for example 4 for U+10000.
    std::size_t at = 0;
    EXPECT_EQ(decode_utf8(c.bytes, at), c.code) << c.name;
    EXPECT_EQ(at, c.bytes.size()) << c.name;
  }
}

}  // namespace
}  // namespace vexa_core::text
