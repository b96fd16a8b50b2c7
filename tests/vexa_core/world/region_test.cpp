/*
 * Tests Region's box and prism shapes and the polygon_distance helper. contains_local asks whether
 * a point lies inside a shape sized per axis by half_extents and widened by margin; distance_local
 * gives how far the point is from the shape, 0 inside. A prism is a polygon in the x–z plane
 * standing along y. It takes margin only vertically, holds nothing with fewer than three corners,
 * and is infinitely far with no corners.
 */
#include "vexa_core/world/region.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexa_core::world {
namespace {

// A square spanning -1 to 1 on x and z, matching the unit half extents.
const std::vector<Vec2> square{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// A "C" open towards +x: the notch 1 < x < 3, 1 < z < 2 lies outside.
const std::vector<Vec2> notched{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}};
// Two corners make a polygon with no inside whose outline still measures distance.
const std::vector<Vec2> segment{{-1, 0}, {1, 0}};

TEST(RegionContains, BoxAndPrism) {
  struct Case {
    const char* name;
    Region region;
    Vec3 point;
    Vec3 half_extents;
    Vec3 margin;
    bool expected;
  };
  const Vec3 unit{1, 1, 1};
  // The box boundary counts as inside: x = 1 with half extent 1 is in, 1.01 is out. A margin of
  // 0.5 on x reaches 1.4 but leaves z unchanged.
  const Case cases[] = {
      {"box boundary counts", Region::box(), {1, 0, -1}, unit, {}, true},
      {"box just outside", Region::box(), {1.01F, 0, 0}, unit, {}, false},
      {"box margin widens x", Region::box(), {1.4F, 0, 0}, unit, {0.5F, 0, 0}, true},
      {"box margin is per axis", Region::box(), {0, 0, 1.4F}, unit, {0.5F, 0, 0}, false},
      {"box NaN point is outside", Region::box(), {std::nanf(""), 0, 0}, unit, {}, false},
      {"prism centre", Region::prism(square), {0, 0, 0}, unit, {}, true},
      {"prism beyond the polygon", Region::prism(square), {0, 0, 2}, unit, {}, false},
      {"prism above its height", Region::prism(square), {0, 1.5F, 0}, unit, {}, false},
      {"prism vertical margin", Region::prism(square), {0, 1.5F, 0}, unit, {0, 0.5F, 0}, true},
      {"prism takes no horizontal margin", Region::prism(square), {1.2F, 0, 0}, unit, {0.5F, 0, 0.5F}, false},
      {"prism of two corners holds nothing", Region::prism(segment), {0, 0, 0}, unit, {}, false},
      {"concave prism: inside the spine", Region::prism(notched), {0.5F, 0, 1.5F}, unit, {}, true},
      {"concave prism: in the notch", Region::prism(notched), {2, 0, 1.5F}, unit, {}, false},
      {"concave prism: in the lower arm", Region::prism(notched), {2, 0, 0.5F}, unit, {}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.region.contains_local(c.point, c.half_extents, c.margin), c.expected) << c.name;
}

TEST(RegionDistance, BoxAndPrism) {
  struct Case {
    const char* name;
    Region region;
    Vec3 point;
    float expected;
  };
  // Outside a box the per-axis excesses combine, so (3, 3, 0) is sqrt(2² + 2²) = sqrt(8) away and
  // (-2, 2, 2) is sqrt(3) away.
  const Case cases[] = {
      {"box, along x", Region::box(), {3, 0, 0}, 2},
      {"box, off a corner edge", Region::box(), {3, 3, 0}, std::sqrt(8.0F)},
      {"box, inside", Region::box(), {0.5F, -0.5F, 0.9F}, 0},
      {"box, off a corner", Region::box(), {-2, 2, 2}, std::sqrt(3.0F)},
      {"prism, inside", Region::prism(square), {0.5F, 0, 0.5F}, 0},
      {"prism, above the polygon", Region::prism(square), {0.2F, 3, 0.3F}, 2},
      {"prism, beside", Region::prism(square), {3, 0, 0}, 2},
      {"prism, beside and above", Region::prism(square), {3, 3, 0}, std::sqrt(8.0F)},
      {"prism, in the notch", Region::prism(notched), {2, 0, 1.5F}, 0.5F},
      {"prism of two corners measures its outline", Region::prism(segment), {0, 0, 2}, 2},
      {"prism of two corners, on the outline", Region::prism(segment), {0.5F, 0, 0}, 0},
      {"prism without corners is infinitely far", Region::prism({}), {0, 0, 0}, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.region.distance_local(c.point, {1, 1, 1}), c.expected) << c.name;
}

TEST(PolygonDistance, EdgesByHand) {
  struct Case {
    const char* name;
    Vec2 point;
    std::vector<Vec2> corners;
    float expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A single corner measures distance to that point, so (3, 4) is 5 from the origin. A NaN edge
  // gives a NaN distance that must not win the minimum, so the real edge at distance 1 is kept.
  const Case cases[] = {
      {"one corner is a point", {0, 0}, {{3, 4}}, 5},
      {"no corners", {0, 0}, {}, std::numeric_limits<float>::infinity()},
      {"from inside to the nearest edge", {0, 0.5F}, square, 0.5F},
      {"outside, perpendicular", {2, 0}, square, 1},
      {"outside, nearest a corner", {2, 2}, square, std::sqrt(2.0F)},
      // Only the closing edge (4,4) -> (0,0) comes within sqrt(2) of (1, 3).
      {"the closing edge counts", {1, 3}, {{0, 0}, {4, 0}, {4, 4}}, std::sqrt(2.0F)},
      {"a NaN edge never replaces a number", {2, 1}, {{0, 0}, {nan, 0}, {4, 0}}, 1},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(polygon_distance(c.point, c.corners), c.expected) << c.name;
}

}  // namespace
}  // namespace vexa_core::world
