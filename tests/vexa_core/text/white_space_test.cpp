/*
 * Tests the white-space and length helpers. trim_white_space removes Unicode white space at both
 * ends and leaves malformed or cut sequences in place, and is_blank agrees with an empty trim.
 * code_point_count counts characters, while first_characters and first_bytes shorten a text
 * without cutting inside a multi-byte character.
 */
#include "vexa_core/text/white_space.hpp"

#include <gtest/gtest.h>

#include "vexa_core/text/code_points.hpp"

namespace vexa_core::text {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"blanks only", "  \t\n ", ""},
      {"ASCII around", "  a b  ", "a b"},
      {"no-break space", "\xC2\xA0имя\xC2\xA0", "имя"},
      {"ideographic space", "\xE3\x80\x80x", "x"},
      {"line separator", "x\xE2\x80\xA8", "x"},
      {"next line U+0085", "\xC2\x85x", "x"},
      {"zero width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
      {"Cyrillic kept whole", " поле ", "поле"},
      {"malformed end stays", "a \x80", "a \x80"},
      {"cut sequence at the start stays", "\xE3\x80", "\xE3\x80"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trim_white_space(row.text), row.expected);
    // is_blank must be true exactly when trimming leaves nothing, so it follows the same rules for
    // which characters count as white space.
    EXPECT_EQ(is_blank(row.text), row.expected.empty());
  }
}

TEST(CodePointCount, CountsCharactersNotBytes) {
  EXPECT_EQ(code_point_count(""), 0u);
  EXPECT_EQ(code_point_count("abc"), 3u);
  EXPECT_EQ(code_point_count("поле"), 4u);
  EXPECT_EQ(code_point_count("\xF0\x9F\x98\x80!"), 2u);
  EXPECT_EQ(code_point_count(std::string(80, 'x')), 80u);
}

// Cuts end between characters, so a cut text stays well-formed UTF-8.
TEST(FirstCharacters, CutsBetweenCharactersNeverInsideOne) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::string smile = "\xF0\x9F\x98\x80";
  // An ill-formed byte counts as one character, so a limit of 2 keeps both stray continuation
  // bytes.
  const Case cases[] = {
      {"shorter than the limit", "поле", 10, "поле"},
      {"Cyrillic counted by characters", "абвгд", 3, "абв"},
      {"four-byte character kept whole", "a" + smile + "b", 2, "a" + smile},
      {"zero keeps nothing", "abc", 0, ""},
      {"ill-formed byte counts as one", "\x80\x80x", 2, "\x80\x80"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(first_characters(row.text, row.limit), row.expected);
  }
  // Character 121 is a two-byte я beyond the limit of 120, so only the ASCII prefix is kept.
  EXPECT_EQ(first_characters(std::string(130, 'x') + "я", 120), std::string(120, 'x'));
}

TEST(FirstBytes, BacksUpToTheStartOfACutCharacter) {
  EXPECT_EQ(first_bytes("яя", 3), "я");  // the second я would need bytes 3 and 4
  EXPECT_EQ(first_bytes("яя", 4), "яя");
  // Three bytes hold only part of a four-byte character, so nothing is kept.
  EXPECT_EQ(first_bytes("\xF0\x9F\x98\x80", 3), "");
  EXPECT_EQ(first_bytes("abc", 2), "ab");
}

}  // namespace
}  // namespace vexa_core::text
