// The debug text of a world kind, as log records show it: a hostile arena name
// from a server stays one quoted, escaped token.

#include "vexa_game/validate/world_kind.hpp"

#include <gtest/gtest.h>

namespace vexa_game::validate {
namespace {

TEST(WorldKindDebugText, QuotesAndEscapesTheArenaName) {
  struct Case {
    const char* name;
    WorldKind world;
    const char* expected;
  };
  const Case cases[] = {
      {"lobby", WorldKind::lobby(), "Lobby"},
      {"cyrillic arena", WorldKind::arena("поле"), "Arena(\"поле\")"},
      {"quote and backslash", WorldKind::arena("a\"b\\c"), "Arena(\"a\\\"b\\\\c\")"},
      {"line break and control byte", WorldKind::arena("x\ny\x01"), "Arena(\"x\\ny\\u{1}\")"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_debug_string(row.world), row.expected);
  }
}

}  // namespace
}  // namespace vexa_game::validate
