#include "vexa_core/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexa_core::text {
namespace {

TEST(Utf8Length, CountsCharactersAndRefusesMalformedText) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> expected;
  };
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

}  // namespace
}  // namespace vexa_core::text
