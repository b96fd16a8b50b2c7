// The far tier (large visible objects) and the coarse tier (one box per 128 m
// cell) of a landscape, against values worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexa_game/landscape/landscape.hpp"

namespace vexa_game::landscape {
namespace {

using vexa_core::Rgb;
using vexa_core::Vec3;
using vexa_core::world::NetId;

// Every object gets emissive 2 and the rotation {0, 0.6, 0, 0.8}, whose squares sum to 1. This way
// the far tier's exact copies and the coarse tier's reset rotation and material both show up in
// comparisons.
LandscapeObject object(std::uint32_t id, Vec3 position, Vec3 size, Rgb color = {1, 1, 1}, bool visible = true) {
  LandscapeObject made;
  made.id = NetId{id};
  made.position = position;
  made.size = size;
  made.color = color;
  made.visible = visible;
  made.material.emissive = 2;
  made.rotation = {0, 0.6F, 0, 0.8F};
  return made;
}

// A default landscape has no chunks, and its coarse tier is an empty vector.
TEST(LandscapeTiers, EmptyLandscapeGivesEmptyTiers) {
  const Landscape empty;
  EXPECT_EQ(empty.far_tier().chunk_count(), 0U);
  EXPECT_TRUE(empty.coarse_tier().empty());
}

TEST(LandscapeFarTier, KeepsLargeVisibleObjectsUnchangedWithoutNames) {
  Landscape landscape;
  // The 2.99 m object beside it falls just under this 1.5 reach and is dropped. The invisible 50 m
  // cube is dropped despite its size, so exactly objects 1 and 4 survive.
  const LandscapeObject rod = object(1, {10, 0, 10}, {3, 0, 0});  // reach exactly 1.5
  const LandscapeObject wall = object(4, {200, 5, -300}, {40, 10, 1});
  landscape.insert("прут", rod);
  landscape.insert(std::nullopt, object(2, {12, 0, 10}, {2.99F, 0, 0}));
  landscape.insert("призрак", object(3, {14, 0, 10}, {50, 50, 50}, {1, 1, 1}, false));
  landscape.insert("стена", wall);

  const Landscape far = landscape.far_tier();
  EXPECT_EQ(far.object_count(), 2U);
  ASSERT_NE(far.get(NetId{1}), nullptr);
  EXPECT_EQ(*far.get(NetId{1}), rod);
  ASSERT_NE(far.get(NetId{4}), nullptr);
  EXPECT_EQ(*far.get(NetId{4}), wall);
  EXPECT_FALSE(far.contains(NetId{2}));
  EXPECT_FALSE(far.contains(NetId{3}));
  // Names are not carried into the far tier: the kept objects are reachable by id only.
  EXPECT_EQ(far.id_of("прут"), std::nullopt);
  EXPECT_EQ(far.name_of(NetId{4}), std::nullopt);
  // Boxes are derived anew from the kept objects alone.
  EXPECT_EQ(far.chunk({0, 0})->min.x, 8.5F);
  // The rod spans 10 ± 1.5 along x, so chunk (0, 0) covers 8.5 to 11.5 once the hidden cube is
  // gone.
  EXPECT_EQ(far.chunk({0, 0})->max.x, 11.5F);
  // The source chunk still counts the invisible cube centred at x = 14, which pushes its box past
  // 57.
  EXPECT_GT(landscape.chunk({0, 0})->max.x, 57.0F);  // the invisible cube widened the source's box
}

TEST(LandscapeCoarseTier, OneBoxPerCellSpanningItsObjectsInTheirWeightedColour) {
  Landscape landscape;
  // Object 1 spans 9.5–10.5 in x and z and 0–1 in y, and object 2 spans 98–102 and 0–4. The
  // invisible object 3 is ignored, so the box runs 9.5–102 (centre 55.75, size 92.5) and 0–4 in y
  // (centre 2, size 4).
  landscape.insert(std::nullopt, object(1, {10, 0.5F, 10}, {1, 1, 1}, {1, 0, 0}));
  landscape.insert(std::nullopt, object(2, {100, 2, 100}, {4, 4, 4}, {0, 0, 1}));
  landscape.insert(std::nullopt, object(3, {50, 50, 50}, {500, 500, 500}, {0, 1, 0}, false));

  const std::vector<LandscapeObject> coarse = landscape.coarse_tier();
  ASSERT_EQ(coarse.size(), 1U);
  const LandscapeObject& box = coarse[0];
  // Coarse boxes take ids from the top of the 32-bit range, starting at 4294967295.
  EXPECT_EQ(box.id, NetId{4294967295U});
  EXPECT_EQ(box.position, (Vec3{55.75F, 2, 55.75F}));
  EXPECT_EQ(box.size, (Vec3{92.5F, 4, 92.5F}));
  // Red and blue come out 0.2 and 0.8, a 1 : 4 split matching the objects' 1 m and 4 m sides.
  // Weighting by volume (1 : 64) would give far less red.
  EXPECT_NEAR(box.color.x, 0.2F, 1e-6F);
  EXPECT_EQ(box.color.y, 0.0F);
  EXPECT_NEAR(box.color.z, 0.8F, 1e-6F);
  // The box drops the sources' rotation and emissive 2: identity rotation, a fixed material,
  // visible and not solid.
  EXPECT_EQ(box.rotation, vexa_core::Quat{});
  EXPECT_EQ(box.shape, vexa_core::world::Shape::Cube);
  EXPECT_EQ(box.material,
            (vexa_core::world::Material{.roughness = 0.6F, .metallic = 0, .emissive = 0, .checker = false}));
  EXPECT_TRUE(box.visible);
  EXPECT_FALSE(box.solid);
}

TEST(LandscapeCoarseTier, ThinAndSizelessCellsStillGiveBoxes) {
  Landscape flat;
  flat.insert(std::nullopt, object(1, {5, 0, 5}, {10, 0, 10}));
  ASSERT_EQ(flat.coarse_tier().size(), 1U);
  // A flat cell's zero height is raised to 0.5 m in its box.
  EXPECT_EQ(flat.coarse_tier()[0].size, (Vec3{10, 0.5F, 10}));

  // Objects of zero size give no colour but widen the box.
  Landscape points;
  // Both objects have zero size, so both colour weights are zero and the colour comes out black.
  // The bounds run 1–3 in x and 0–2 in y, giving centre (2, 1, 1) and size 2 × 2, while z has no
  // extent and is raised to 0.5 like the flat cell's height.
  points.insert(std::nullopt, object(1, {1, 0, 1}, {0, 0, 0}, {1, 1, 1}));
  points.insert(std::nullopt, object(2, {3, 2, 1}, {0, 0, 0}, {1, 1, 1}));
  const std::vector<LandscapeObject> coarse = points.coarse_tier();
  ASSERT_EQ(coarse.size(), 1U);
  EXPECT_EQ(coarse[0].color, (Rgb{0, 0, 0}));
  EXPECT_EQ(coarse[0].position, (Vec3{2, 1, 1}));
  EXPECT_EQ(coarse[0].size, (Vec3{2, 2, 0.5F}));
}

TEST(LandscapeCoarseTier, IdsCountDownFromTheLargestAndAreSorted) {
  Landscape landscape;
  // Cells of 128 m: (0, 0), (−1, 0) and (3, −2); two objects share the first.
  landscape.insert(std::nullopt, object(1, {10, 0, 10}, {2, 2, 2}));
  // x and z of 120 still floor to cell 0, joining object 1. x −10 floors to −1, and (400, −200)
  // goes to (3, −2) since −200 / 128 ≈ −1.56.
  landscape.insert(std::nullopt, object(2, {120, 0, 120}, {2, 2, 2}));
  landscape.insert(std::nullopt, object(3, {-10, 0, 10}, {2, 2, 2}));
  landscape.insert(std::nullopt, object(4, {400, 0, -200}, {2, 2, 2}));

  // Objects 1 and 2 span 9–121 in x and z, so their shared box is centred at 65.
  const std::vector<LandscapeObject> coarse = landscape.coarse_tier();
  ASSERT_EQ(coarse.size(), 3U);
  // Three cells take the three largest ids, and the vector is ordered by ascending id.
  EXPECT_EQ(coarse[0].id, NetId{4294967293U});
  EXPECT_EQ(coarse[1].id, NetId{4294967294U});
  EXPECT_EQ(coarse[2].id, NetId{4294967295U});
  std::vector<Vec3> centres;
  for (const LandscapeObject& box : coarse) centres.push_back(box.position);
  const auto by_x = [](Vec3 a, Vec3 b) { return a.x < b.x; };
  // Which cell gets which id is not fixed here, so the centres are compared after sorting by x.
  std::ranges::sort(centres, by_x);
  EXPECT_EQ(centres, (std::vector<Vec3>{{-10, 0, 10}, {65, 0, 65}, {400, 0, -200}}));
}

}  // namespace
}  // namespace vexa_game::landscape
