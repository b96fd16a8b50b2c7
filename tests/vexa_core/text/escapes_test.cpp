#include "vexa_core/text/escapes.hpp"

#include <gtest/gtest.h>

namespace vexa_core::text {
namespace {

TEST(Escaped, ControlCharactersBecomeEscapesAndNothingElseChanges) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "Вошли как Аня", "Вошли как Аня"},
      {"quotes and backslashes stay", R"(a"b\c)", R"(a"b\c)"},
      {"tab, return, line feed", "a\tb\rc\nd", R"(a\tb\rc\nd)"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", R"(\u{1b}[2J\u{1b}]0;title\u{7})"},
      {"nul and delete", std::string("a\0b\x7f", 4), R"(a\u{0}b\u{7f})"},
      {"C1 controls", "\xC2\x80x\xC2\x9b", R"(\u{80}x\u{9b})"},
      {"no-break space is no control", "\xC2\xA0", "\xC2\xA0"},
      {"invalid UTF-8 passes", "\xff\xc2", "\xff\xc2"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(escaped(row.text), row.expected);
    EXPECT_EQ(has_control_characters(row.text), row.text != row.expected);
    EXPECT_EQ(escaped(row.expected), row.expected);  // escaping twice changes nothing more
  }
}

TEST(Escaped, ALimitNeverSplitsACharacterOrAnEscape) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t longest;
    std::string expected;
    std::size_t taken;
    Escaping escaping = Escaping::controls;
  };
  const Case cases[] = {
      {"fits", "abc", 3, "abc", 3},
      {"two-byte letters", "яяя", 5, "яя", 4},
      {"four-byte character", "a\xF0\x9F\x98\x80", 4, "a", 1},
      {"escape kept whole", "ab\x1b", 7, "ab", 2},
      {"escape just fits", "ab\x1b", 8, "ab\\u{1b}", 3},
      {"quotes escaped when asked", "\"", 2, "\\\"", 1, Escaping::controls_and_quotes},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string out;
    const auto taken = append_escaped(out, row.text, row.escaping, row.longest);
    EXPECT_EQ(out, row.expected);
    EXPECT_EQ(taken, row.taken);
  }
}

}  // namespace
}  // namespace vexa_core::text
