// Name look-ups of the fixed enumerations: exact, case-sensitive, and every
// table in variant order.

#include "vexa_core/character/names.hpp"

#include <gtest/gtest.h>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/names.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_core/world/visibility.hpp"

namespace vexa_core {
namespace {

// Turns a name look-up into the enumerator's underlying value as an int, so results from different
// enumerations fit one Case table. A miss stays nullopt and does not become a number; for example,
// index_of<Role>("torso") gives 0.
template <class E>
std::optional<int> index_of(std::string_view text) {
  const auto found = from_name<E>(text);
  if (!found) return std::nullopt;
  return static_cast<int>(*found);
}

TEST(Names, LookUpsByHand) {
  using character::Face;
  using character::Role;
  using character::Socket;
  struct Case {
    const char* name;
    std::optional<int> actual;
    std::optional<int> expected;
  };
  // Each expected number is the variant's underlying value. The nullopt rows pin that look-ups are
  // exact: a trailing blank ("body "), a capital first letter ("Happy", "Walker"), an unknown word
  // and empty text all miss.
  const Case cases[] = {
      {"role propeller", index_of<Role>("propeller"), 14},
      {"role plain", index_of<Role>("plain"), 16},
      {"role with a trailing blank", index_of<Role>("body "), std::nullopt},
      {"role torso", index_of<Role>("torso"), 0},
      {"socket hand_r", index_of<Socket>("hand_r"), 4},
      {"face surprised", index_of<Face>("surprised"), 4},
      {"face capitalised", index_of<Face>("Happy"), std::nullopt},
      {"body boat", index_of<body::BodyKind>("boat"), 5},
      {"body mount", index_of<body::BodyKind>("mount"), 4},
      {"body capitalised", index_of<body::BodyKind>("Walker"), std::nullopt},
      {"body unknown", index_of<body::BodyKind>("ship"), std::nullopt},
      {"empty text", index_of<body::BodyKind>(""), std::nullopt},
      {"hold back", index_of<world::HoldStyle>("back"), 4},
      {"visibility owner", index_of<world::Visibility>("owner"), 2},
      {"phase ended", index_of<world::RoundPhase>("ended"), 3},
      {"harm kill", index_of<liquid::Harm>("kill"), 2},
      {"shape capsule", index_of<world::Shape>("capsule"), 3},
  };
  // Two std::optional values compare equal when both are empty or both hold equal ints, so one
  // EXPECT_EQ covers hits and misses; the case name shows which row failed.
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Checks one enumeration in both directions. enum_count must equal the expected count, each index
// below it must give a variant whose name maps back to that same variant, and the index equal to
// the count must give nothing. For Face, with 6 variants, indexes 0 to 5 round-trip and index 6 is
// empty.
template <class E>
void expect_round_trip(std::size_t count) {
  // A failed ASSERT returns from this helper, so the loop never walks a range of the wrong size.
  ASSERT_EQ(enum_count<E>(), count);
  for (std::size_t index = 0; index < count; ++index) {
    const auto value = from_index<E>(index);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(from_name<E>(name_of(*value)), value) << name_of(*value);
  }
  EXPECT_FALSE(from_index<E>(count).has_value());
}

// The numbers passed here are the fixed sizes of each table; adding or removing a variant means
// changing the matching number.
TEST(Names, EveryNameRoundTripsAndCountsMatch) {
  expect_round_trip<character::Role>(17);
  expect_round_trip<character::Socket>(5);
  expect_round_trip<character::Face>(6);
  expect_round_trip<character::RigLayout>(2);
  expect_round_trip<body::BodyKind>(6);
  expect_round_trip<liquid::Harm>(3);
  expect_round_trip<world::Shape>(4);
  expect_round_trip<world::HoldStyle>(6);
  expect_round_trip<world::RoundPhase>(4);
  expect_round_trip<world::Visibility>(3);
  // These two spot checks pin the exact spelling name_of produces. The round trip alone would pass
  // any spelling that maps back consistently.
  EXPECT_EQ(name_of(character::Role::Propeller), "propeller");
  EXPECT_EQ(name_of(world::RoundPhase::Countdown), "countdown");
}

}  // namespace
}  // namespace vexa_core
