/*
 * Tests how the client reads environment variables. text_value, non_blank_value and is_present are
 * run over one shared set of values, force_gl and hub_base are checked against exact strings, and
 * a changed value must be seen on the next call. Each case sets its variable through an
 * EnvironmentGuard, and an empty optional stands for an absent variable.
 */
#include "vexa_client/settings/environment.hpp"

#include <gtest/gtest.h>

#include "vexa_client/settings/options.hpp"
#include "vexa_client/support/environment_guard.hpp"

namespace vexa_client {
namespace {

// One value and what each reader should make of it. `text` needs valid UTF-8; `non_blank` also
// needs some character that is not white space; `present` needs only that the variable exists.
struct ReadingCase {
  const char* name;
  std::optional<std::string> value;  // none: the variable is absent
  bool text;                         // counts as a text value
  bool non_blank;
  bool present;
};

TEST(Environment, ThreeWaysOfReadingAVariable) {
  // The last three values hold bytes that are not valid UTF-8, so they are present but neither
  // text nor non-blank. No-break and ideographic spaces count as blank, just like ASCII white
  // space.
  const ReadingCase cases[] = {
      {"absent", std::nullopt, false, false, false},
      {"empty", "", true, false, true},
      {"blanks", " \t\n ", true, false, true},
      {"no-break and ideographic spaces", "\u00A0\u3000", true, false, true},
      {"padded word", "  x  ", true, true, true},
      {"cyrillic", "дом", true, true, true},
      {"stray continuation byte", "ab\x80", false, false, true},
      {"overlong slash", "\xC0\xAF", false, false, true},
      {"encoded surrogate", "\xED\xA0\x80", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EnvironmentGuard guard;
    guard.set("VEXA_TEST_READING", c.value);
    const auto text = environment::text_value("VEXA_TEST_READING");
    EXPECT_EQ(text.has_value(), c.text);
    if (text) {
      EXPECT_EQ(*text, *c.value);
    }
    const auto non_blank = environment::non_blank_value("VEXA_TEST_READING");
    EXPECT_EQ(non_blank.has_value(), c.non_blank);
    if (non_blank) {
      EXPECT_EQ(*non_blank, *c.value) << "used untrimmed";
    }
    EXPECT_EQ(environment::is_present("VEXA_TEST_READING"), c.present);
  }
}

// force_gl is called after each change, so the second result shows the variable is read again, not
// remembered.
TEST(Environment, NothingIsCached) {
  testing::EnvironmentGuard guard;
  guard.set("VEXA_BACKEND", "gl");
  EXPECT_TRUE(force_gl());
  guard.set("VEXA_BACKEND", "vulkan");
  EXPECT_FALSE(force_gl());
}

TEST(Environment, ForceGlOnlyForExactlyGl) {
  // The comparison is exact and case-sensitive: padding on either side, a different case, empty or
  // absent all give false.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"gl", true}, {"GL", false}, {"gl ", false}, {" gl", false}, {"", false}, {std::nullopt, false},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("<absent>"));
    testing::EnvironmentGuard guard;
    guard.set("VEXA_BACKEND", value);
    EXPECT_EQ(force_gl(), expected);
  }
}

TEST(Environment, HubBaseIsANonBlankValueUnchangedElseTheBuiltInOrigin) {
  // A non-blank text value is returned as given, with padding and trailing slash kept. An absent,
  // empty, blank or non-UTF-8 value falls back to builtin_hub_origin.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, std::string(builtin_hub_origin)}, {"", std::string(builtin_hub_origin)},
      {"   ", std::string(builtin_hub_origin)},        {"\xFFhttps://hub.test", std::string(builtin_hub_origin)},
      {"https://hub.test/", "https://hub.test/"},      {" http://127.0.0.1:9000 ", " http://127.0.0.1:9000 "},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("<absent>"));
    testing::EnvironmentGuard guard;
    guard.set("VEXA_HUB", value);
    EXPECT_EQ(hub_base(), expected);
  }
  // The fallback itself must be an https origin.
  EXPECT_TRUE(builtin_hub_origin.starts_with("https://"));
}

}  // namespace
}  // namespace vexa_client
