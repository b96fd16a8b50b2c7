// Ordering, equality and debug texts of the small world values.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unordered_set>

#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"

namespace vexa_core::world {
namespace {

// The lobby sorts before every arena, and arenas sort by index. This still holds for an index
// above the signed 32-bit range.
TEST(Scope, LobbyFirstThenArenasByIndex) {
  EXPECT_LT(Scope::lobby(), Scope::arena(0));
  EXPECT_LT(Scope::arena(0), Scope::arena(1));
  EXPECT_LT(Scope::arena(1), Scope::arena(4000000000U));
  EXPECT_EQ(Scope::lobby(), Scope::lobby());
  EXPECT_NE(Scope::arena(2), Scope::arena(3));

  // The entries are inserted out of order. std::map iterates in ascending key order, so the stored
  // values must come out as 0, 1, 2.
  std::map<Scope, int> by_scope{{Scope::arena(2), 2}, {Scope::lobby(), 0}, {Scope::arena(1), 1}};
  int expected = 0;
  for (const auto& [scope, order] : by_scope) EXPECT_EQ(order, expected++);

  EXPECT_TRUE(Scope::lobby().is_lobby());
  // Only arena scopes carry an index; the lobby gives an empty optional.
  EXPECT_EQ(Scope::lobby().arena_index(), std::nullopt);
  EXPECT_EQ(Scope::arena(7).arena_index(), 7U);
}

// The variant's alternative index is checked alongside kind(), so number, bool and text must sit
// at positions 0, 1 and 2.
TEST(Scalar, KindsFollowTheWireOrder) {
  struct Case {
    const char* name;
    Scalar value;
    Scalar::Kind kind;
    std::size_t index;
  };
  const Case cases[] = {
      {"number", Scalar::number(1.5), Scalar::Kind::Number, 0},
      {"bool", Scalar::boolean(true), Scalar::Kind::Bool, 1},
      {"text", Scalar::text("ok"), Scalar::Kind::Text, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.kind(), c.kind) << c.name;
    EXPECT_EQ(c.value.value.index(), c.index) << c.name;
  }
  EXPECT_EQ(Scalar::text("ok").as_text(), "ok");
  // Values of different kinds compare unequal even when they would read as the same number, such
  // as the text "1" against 1.
  EXPECT_NE(Scalar::number(1), Scalar::boolean(true));
  EXPECT_NE(Scalar::text("1"), Scalar::number(1));
  EXPECT_EQ(Scalar::number(2.5), Scalar::number(2.5));
}

TEST(Ids, DebugTextsAndHashing) {
  EXPECT_EQ(to_debug_string(PlayerId{42}), "PlayerId(42)");
  // The largest 32-bit value prints in full, so the id is written as unsigned.
  EXPECT_EQ(to_debug_string(NetId{4294967295U}), "NetId(4294967295)");
  std::ostringstream out;
  out << PlayerId{3};
  EXPECT_EQ(out.str(), "PlayerId(3)");

  // Hashing and equality together collapse the repeated NetId{1}, leaving two entries.
  const std::unordered_set<NetId> ids{NetId{1}, NetId{2}, NetId{1}};
  EXPECT_EQ(ids.size(), 2U);
  EXPECT_LT(NetId{1}, NetId{2});
}

TEST(ObjectKind, CharacterCarriesItsPlayer) {
  EXPECT_EQ(ObjectKind::character(PlayerId{9}).character_of(), PlayerId{9});
  EXPECT_EQ(ObjectKind::object().character_of(), std::nullopt);
  EXPECT_TRUE(ObjectKind::dynamic().is_dynamic());
  EXPECT_NE(ObjectKind::character(PlayerId{1}), ObjectKind::character(PlayerId{2}));
  // dynamic is alternative 1 of the kind's variant.
  EXPECT_EQ(ObjectKind::dynamic().value.index(), 1U);
}

}  // namespace
}  // namespace vexa_core::world
