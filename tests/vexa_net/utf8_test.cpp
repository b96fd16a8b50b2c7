// UTF-8 validation of wire texts: the shortest-form rules, surrogates, the
// upper limit, and cut sequences at the end of a long ASCII run.

#include "vexa_net/wire/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "wire_test_util.hpp"

namespace vexa_net::wire {
namespace {

TEST(Utf8, AcceptsOnlyWellFormedTexts) {
  struct Case {
    const char* name;
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"ascii longer than a word", "41 42 43 44 45 46 47 48 49 4A", true},
      {"cyrillic", "D0 98 D0 B3 D1 80 D0 BE D0 BA", true},
      {"three-byte euro", "E2 82 AC", true},
      {"four-byte emoji", "F0 9F 98 80", true},
      {"largest code point", "F4 8F BF BF", true},
      {"lone continuation", "80", false},
      {"C3 28", "C3 28", false},
      {"overlong slash", "C0 AF", false},
      {"overlong three-byte", "E0 80 AF", false},
      {"surrogate", "ED A0 80", false},
      {"above U+10FFFF", "F4 90 80 80", false},
      {"F5 lead", "F5 80 80 80", false},
      {"cut after ascii run", "41 42 43 44 45 46 47 48 E2 82", false},
      {"two-byte lead at the end", "D0 98 D0", false},
      {"overlong two-byte C1", "C1 BF", false},
      {"bad third byte", "E2 82 41", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto bytes = test::hex(row.bytes);
    EXPECT_EQ(is_valid_utf8(bytes), row.valid);
  }
}

}  // namespace
}  // namespace vexa_net::wire
