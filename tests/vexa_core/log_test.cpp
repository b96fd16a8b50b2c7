/*
 * Checks the log filter. parse_filter reads a comma-separated list of a default level and
 * module=level items, and gives either a filter or an error that quotes the bad value escaped.
 * level_for picks the level of the longest module prefix that ends on a :: boundary.
 * default_filter keeps the GPU layer at warn, and setup applies a filter to loggers that already
 * exist.
 */
#include "vexa_core/log.hpp"

#include <gtest/gtest.h>

namespace vexa_core::log {
namespace {

TEST(LogFilter, PicksTheLongestModulePrefix) {
  // Three items: a default of warn, debug for vexa_net and error for vexa_net::codec. The text
  // "error" maps to Level::err.
  auto filter = parse_filter("warn, vexa_net=debug, vexa_net::codec=error");
  ASSERT_TRUE(filter.has_value()) << filter.error();
  struct Case {
    const char* target;
    Level expected;
  };
  // vexa_net::codec::varint takes the codec item, the longest matching prefix. vexa_netx begins
  // with vexa_net but not at a :: boundary, so it gets the default.
  const Case cases[] = {
      {"vexa_core", Level::warn},
      {"vexa_net", Level::debug},
      {"vexa_net::socket", Level::debug},
      {"vexa_net::codec", Level::err},
      {"vexa_net::codec::varint", Level::err},
      {"vexa_netx", Level::warn},  // a name prefix that is not a module boundary
  };
  for (const auto& c : cases) EXPECT_EQ(filter->level_for(c.target), c.expected) << c.target;
}

TEST(LogFilter, DefaultKeepsTheGpuLayerQuiet) {
  const auto filter = default_filter();
  EXPECT_EQ(filter.level_for("vexa_client"), Level::info);
  EXPECT_EQ(filter.level_for("vexa_render::gpu::device"), Level::warn);
}

TEST(LogFilter, RefusesUnknownLevelsAndNamelessItems) {
  EXPECT_FALSE(parse_filter("loud").has_value());
  EXPECT_FALSE(parse_filter("vexa_net=loud").has_value());
  EXPECT_FALSE(parse_filter("=debug").has_value());
  // An empty filter string still parses.
  EXPECT_TRUE(parse_filter("").has_value());
}

TEST(LogFilter, BadValuesAreQuotedAsEscapedText) {
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "loud", R"(unknown log level "loud")"},
      {"quote and backslash", R"(a"b\c)", R"(unknown log level "a\"b\\c")"},
      {"line feed cannot forge a line", "loud\n2026-01-01T00:00:00Z error forged",
       R"(unknown log level "loud\n2026-01-01T00:00:00Z error forged")"},
      {"tab, return and other controls", std::string("a\tb\rc\x1b[31md\x7f", 12),
       R"(unknown log level "a\tb\rc\u{1b}[31md\u{7f}")"},
      {"invalid UTF-8 replaced", "\xff\xc3(\xe0\x80", "unknown log level \"\uFFFD\uFFFD(\uFFFD\uFFFD\""},
      {"Cyrillic kept", "громко", "unknown log level \"громко\""},
      {"cut to 64 characters", std::string(100, 'x'), "unknown log level \"" + std::string(64, 'x') + "\"…"},
      {"module item", "=\tdebug", R"(log filter item "=\tdebug" names no module)"},
  };
  for (const auto& c : cases) {
    const auto filter = parse_filter(c.value);
    ASSERT_FALSE(filter.has_value()) << c.name;
    EXPECT_EQ(filter.error(), c.expected) << c.name;
  }
}

TEST(LogFilter, SetupReachesExistingLoggers) {
  // The logger is created before setup, so this shows that setup changes the level of a logger
  // already handed out, in both directions.
  const auto existing = logger("vexa_core::log_test");
  setup(*parse_filter("info,vexa_core::log_test=error"));
  EXPECT_EQ(existing->level(), Level::err);
  setup(default_filter());
  EXPECT_EQ(existing->level(), Level::info);
}

}  // namespace
}  // namespace vexa_core::log
