/*
 * Tests the helpers that build message arguments. quoted_form wraps text in double quotes and
 * escapes quotes, backslashes and control characters. vector_form and plain_form print floats in
 * their shortest form: vector_form keeps a trailing .0 and may use an exponent, plain_form does
 * neither. fill replaces each {} in turn with the next value.
 */
#include "vexa_core/text/placeholders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_core::text {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan = std::nanf("");

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "Cube", "\"Cube\""},
      {"Cyrillic stays", "поле", "\"поле\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab, return, line feed", "\t\r\n", "\"\\t\\r\\n\""},
      {"other C0 control", std::string("a\0b\x1f", 4), "\"a\\u{0}b\\u{1f}\""},
      {"delete", "\x7f", "\"\\u{7f}\""},
      {"C1 control", "\xC2\x85", "\"\\u{85}\""},
      {"no-break space is no control", "\xC2\xA0", "\"\xC2\xA0\""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quoted_form(row.text), row.expected);
  }
}

// Whole numbers keep .0 so they read as floats. 1e20 and 1.5e-5 get an exponent while 1e15 is
// written out in full, and -0.0 keeps its sign.
TEST(VectorForm, ShortestFloatTextsWithWholeNumbersEndingInPointZero) {
  EXPECT_EQ(vector_form({0.0F, -1.5F, 20000.0F}), "[0.0, -1.5, 20000.0]");
  EXPECT_EQ(vector_form({1.0F, 0.0F, 1.0F}), "[1.0, 0.0, 1.0]");
  EXPECT_EQ(vector_form({0.1F, 10000.5F, 0.3F}), "[0.1, 10000.5, 0.3]");
  EXPECT_EQ(vector_form({nan, inf, -inf}), "[NaN, inf, -inf]");
  EXPECT_EQ(vector_form({1e20F, 1.5e-5F, -0.0F}), "[1e20, 1.5e-5, -0.0]");
  EXPECT_EQ(vector_form({1e15F, 123456.79F, 0.0001F}), "[1000000000000000.0, 123456.79, 0.0001]");
}

TEST(PlainForm, ShortestWithoutExponentOrPointZero) {
  EXPECT_EQ(plain_form(0.3F), "0.3");
  EXPECT_EQ(plain_form(700.0F), "700");
  EXPECT_EQ(plain_form(2.5F), "2.5");
  EXPECT_EQ(plain_form(0.02F), "0.02");
  EXPECT_EQ(plain_form(1e20F), "100000000000000000000");
  EXPECT_EQ(plain_form(inf), "inf");
  EXPECT_EQ(plain_form(nan), "NaN");
  EXPECT_EQ(plain_form(0.1), "0.1");
}

TEST(Fill, ReplacesPlaceholdersInOrder) {
  EXPECT_EQ(fill("мест {}, допустимо до {}", {"9", "8"}), "мест 9, допустимо до 8");
  EXPECT_EQ(fill("без мест", {"9"}), "без мест");
  // A placeholder with no value left stays a literal {}, and a value with no placeholder left is
  // dropped.
  EXPECT_EQ(fill("{} и {}", {"a"}), "a и {}");
  // A value that itself holds "{}" is not filled again.
  EXPECT_EQ(fill("{} и {}", {"{}", "b"}), "{} и b");
}

}  // namespace
}  // namespace vexa_core::text
