// The standard bodies and base liquids against the values of the game file format.

#include <gtest/gtest.h>

#include "vexa_game/file/body_standards.hpp"
#include "vexa_game/file/liquid_bases.hpp"

namespace vexa_game::file {
namespace {

using vexa_core::body::BodyKind;
using vexa_core::body::Collider;

// One expected row of `standard_body` values for a kind; every field is compared with exact
// equality, so each float here must be written the same way the table writes it.
struct BodyRow {
  BodyKind kind;
  float speed, accel, turn, climb, eye_height;
  bool hands, swims;
};

TEST(StandardBody, EveryKindHasItsRow) {
  // Six kinds are listed, and a kind left out of this array is simply not checked.
  const BodyRow rows[] = {
      {BodyKind::Walker, 6, 0, 0, 0, 0.6F, true, true},   {BodyKind::Car, 12, 6, 1.5F, 0, 0.9F, false, false},
      {BodyKind::Flyer, 12, 6, 3, 4, 0.9F, false, false}, {BodyKind::Plane, 22, 5, 1.2F, 6, 0.8F, false, false},
      {BodyKind::Mount, 10, 0, 6, 9, 1.2F, false, true},  {BodyKind::Boat, 8, 4, 1.2F, 0, 0.9F, false, false},
  };
  for (const BodyRow& row : rows) {
    const auto body = standard_body(row.kind);
    // Tags every failure in this pass with the kind's integer value, so a mismatch points at its
    // row.
    SCOPED_TRACE(static_cast<int>(row.kind));
    EXPECT_EQ(body.kind, row.kind);
    EXPECT_EQ(body.speed, row.speed);
    EXPECT_EQ(body.accel, row.accel);
    EXPECT_EQ(body.turn, row.turn);
    EXPECT_EQ(body.climb, row.climb);
    EXPECT_EQ(body.eye_height, row.eye_height);
    EXPECT_EQ(body.hands, row.hands);
    EXPECT_EQ(body.swims, row.swims);
    // All six kinds are expected to share the same capsule collider.
    EXPECT_EQ(body.collider, Collider::capsule(0.5F, 0.4F));
    EXPECT_TRUE(body.is_sane());
  }
}

TEST(BaseLiquid, ThreeLiquidsWithTheirValues) {
  using vexa_core::liquid::Harm;
  const auto water = base_liquid("water");
  const auto lava = base_liquid("lava");
  const auto acid = base_liquid("acid");
  // Stops the test if any liquid is missing, before the dereferences below.
  ASSERT_TRUE(water && lava && acid);
  EXPECT_TRUE(water->swim && water->dive);
  EXPECT_EQ(water->breath, 12.0F);
  EXPECT_EQ(water->harm, Harm::None);
  EXPECT_EQ(water->look.alpha, 0.55F);
  EXPECT_EQ(water->look.color, (vexa_core::Rgb{0.1F, 0.35F, 0.6F}));
  EXPECT_FALSE(lava->swim || lava->dive);
  EXPECT_EQ(lava->buoyancy, 0.3F);
  EXPECT_EQ(lava->harm, Harm::Kill);
  EXPECT_EQ(lava->look.glow, 1.6F);
  EXPECT_EQ(lava->look.fog_color, (vexa_core::Rgb{0.6F, 0.12F, 0.02F}));
  EXPECT_TRUE(acid->swim);
  EXPECT_FALSE(acid->dive);
  EXPECT_EQ(acid->harm, Harm::Hurt);
  EXPECT_EQ(acid->damage, 15.0F);
  EXPECT_EQ(acid->drag, 2.5F);
  EXPECT_EQ(acid->look.fog, 0.3F);
  // Each of the three liquids must keep both reserved fields at zero and pass its own sanity
  // check.
  for (const auto& liquid : {*water, *lava, *acid}) {
    EXPECT_EQ(liquid.reserved_a, 0.0F);
    EXPECT_EQ(liquid.reserved_b, 0.0F);
    EXPECT_TRUE(liquid.is_sane());
  }
  // Names are matched exactly.
  EXPECT_FALSE(base_liquid("Water").has_value());
  // An unknown name gives an empty optional, not some default liquid.
  EXPECT_FALSE(base_liquid("oil").has_value());
}

}  // namespace
}  // namespace vexa_game::file
