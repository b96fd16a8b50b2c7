// Arena copies: placement of points, objects, scenery, spawners and bounds, and
// the two boundary tests.

#include <gtest/gtest.h>

#include <cmath>

#include "vexa_game/validate/arena.hpp"

namespace vexa_game::validate {
namespace {

using vexa_core::Quat;
using vexa_core::Vec3;

// Builds a copy turned about the vertical axis only. 0.017453292 is π/180, so the half-angle in
// radians gives the quaternion (0, sin, 0, cos). For 90 degrees both parts are √0.5, which the
// scenery rotation check reads back.
InstanceSpec slot_copy(std::string arena, std::uint32_t index, Vec3 at, float yaw_degrees) {
  vexa_core::world::Transform placement;
  placement.translation = at;
  const float half = yaw_degrees * 0.017453292F * 0.5F;
  placement.rotation = {0, std::sin(half), 0, std::cos(half)};
  return InstanceSpec::make(std::move(arena), index, placement);
}

// Compares each axis within 1e-4, because the sine and cosine above leave rounding error in turned
// points, so exact equality would fail.
void expect_near(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4F);
  EXPECT_NEAR(actual.y, expected.y, 1e-4F);
  EXPECT_NEAR(actual.z, expected.z, 1e-4F);
}

TEST(Placement, PrefixIdsAndNames) {
  const InstanceSpec copy = slot_copy("поле", 2, {}, 0);
  EXPECT_EQ(copy.prefix, "поле#2/");
  // The expected id is the net id plus 1'179'648 (18 × 65 536) for slot 2. The next check adds the
  // same offset to 2^32 − 1 and expects the offset minus one, which is unsigned wrap-around.
  EXPECT_EQ(copy.place_id(vexa_core::world::NetId{5}).value, 5u + 1'179'648u);
  // Ids wrap at 32 bits.
  EXPECT_EQ(copy.place_id(vexa_core::world::NetId{4294967295U}).value, 1'179'647u);

  ObjectSpec named;
  named.name = "финиш";
  EXPECT_EQ(named.placed(slot_copy("поле", 0, {}, 0)).name, "поле#0/финиш");
  // An unnamed object stays unnamed; it does not receive the bare prefix.
  EXPECT_EQ(ObjectSpec{}.placed(copy).name, "");
}

TEST(Placement, YawTurnsBeforeTheSlotPointIsAdded) {
  const InstanceSpec copy = slot_copy("поле", 0, {100, 1, 50}, 90);
  // A 90-degree yaw maps +x to −z, so (1,0,0) first turns to (0,0,−1). Only then is (100,1,50)
  // added, giving (100,1,49).
  expect_near(copy.place({1, 0, 0}), {100, 1, 49});

  Spawn spawn{"кубик", 3, {Vec3{0, 0, 0}, Vec3{2, 1, 4}}};
  const Spawn placed = place_spawn(spawn, copy);
  // The corners (0,0,0) and (2,1,4) turn to (0,0,0) and (4,1,−2). After the shift, the area is
  // stored as its per-axis minimum (100,1,48) and maximum (104,2,50), not in the original corner
  // order.
  expect_near(placed.area[0], {100, 1, 48});
  expect_near(placed.area[1], {104, 2, 50});
  EXPECT_EQ(placed.count, 3u);

  landscape::LandscapeObject stone;
  stone.id = vexa_core::world::NetId{4};
  stone.position = {1, 0, 0};
  const auto placed_stone = copy.place_scenery(stone);
  expect_near(placed_stone.position, {100, 1, 49});
  // Scenery ids get a different offset from place_id: for slot 0 it is 1'048'576.
  EXPECT_EQ(placed_stone.id.value, 4u + 1'048'576u);
  // The scenery's own rotation picks up the copy's yaw. A 90-degree turn about y has a y part of
  // √0.5.
  EXPECT_NEAR(placed_stone.rotation.y, std::sqrt(0.5F), 1e-6F);

  const Bounds bounds{{{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, -2, 5};
  const Bounds placed_bounds = place_bounds(bounds, copy);
  // Corner (10,0,0) turns to (0,0,−10) and shifts to (100,1,40). The base −2 rises by the copy's
  // height of 1 to −1, while height is a span and stays 5.
  expect_near(placed_bounds.corners[1], {100, 1, 40});
  EXPECT_EQ(placed_bounds.base, -1.0F);
  EXPECT_EQ(placed_bounds.height, 5.0F);
}

TEST(Placement, PlatformsAndDoorsMoveWithTheirCopy) {
  ObjectSpec lift;
  lift.placement.translation = {8, 0.2F, 2};
  lift.behaviors = {Behavior{Behavior::MovingPlatform{{8, 4.2F, 2}, 480}}, Behavior{Behavior::Collectible{}}};
  ObjectSpec gate;
  gate.placement.translation = {3, 2, -14};
  gate.behaviors = {Behavior{Behavior::Door{{2.7F, 0, 0}, 48}}};

  // A copy at the origin without a turn changes nothing.
  const InstanceSpec origin = slot_copy("поле", 0, {}, 0);
  // Exact EXPECT_EQ works here because the identity turn (sin 0, cos 1) leaves the floats
  // untouched.
  EXPECT_EQ(std::get<Behavior::MovingPlatform>(lift.placed(origin).behaviors[0].value).to, (Vec3{8, 4.2F, 2}));
  EXPECT_EQ(std::get<Behavior::Door>(gate.placed(origin).behaviors[0].value).open_offset, (Vec3{2.7F, 0, 0}));

  // Away from the origin and turned: the far end stays above the copy's lift,
  // and the door opens along the turned axis.
  const InstanceSpec away = slot_copy("поле", 1, {200, 0, 0}, 90);
  const ObjectSpec placed_lift = lift.placed(away);
  const Vec3 end = std::get<Behavior::MovingPlatform>(placed_lift.behaviors[0].value).to;
  // (8,0.2,2) turns to (2,0.2,−8) and then shifts by (200,0,0). The platform's end point goes
  // through the same turn and shift, so it lands directly above the placed lift.
  expect_near(placed_lift.placement.translation, {202, 0.2F, -8});
  expect_near(end, {202, 4.2F, -8});
  // The door's open offset is a direction, so it is turned but not shifted: (2.7,0,0) becomes
  // (0,0,−2.7).
  expect_near(std::get<Behavior::Door>(gate.placed(away).behaviors[0].value).open_offset, {0, 0, -2.7F});
  // Behaviours that carry no placement data, here the collectible, come through equal to the
  // source.
  EXPECT_EQ(placed_lift.behaviors[1], lift.behaviors[1]);
}

TEST(Bounds, ContainsTheSquareWithItsEdges) {
  // Bounds take corners on the ground plane, then a base height, then a height; this square spans
  // y from 0 to 5.
  const Bounds square{{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, 0, 5};
  EXPECT_TRUE(square.contains({5, 0, 5}));
  EXPECT_TRUE(square.contains({5, 5, 5}));
  EXPECT_FALSE(square.contains({5, 5.01F, 5}));
  EXPECT_FALSE(square.contains({5, -0.01F, 5}));
  // Walls are treated unevenly in this layout: the x = 10 wall counts as outside while the x = 0
  // wall counts as inside, and the top at y = 5 counts as inside.
  EXPECT_FALSE(square.contains({10, 1, 5}));
  EXPECT_TRUE(square.contains({0, 1, 5}));
  // A NaN coordinate fails every comparison and so is outside.
  EXPECT_FALSE(square.contains({5, std::nanf(""), 5}));
  // Two corners enclose no area, so no point is inside them.
  EXPECT_FALSE((Bounds{{{0, 0, 0}, {10, 0, 0}}, 0, 5}).contains({5, 1, 0}));
  // Concave: an L shape leaves its notch outside.
  const Bounds ell{{{0, 0, 0}, {10, 0, 0}, {10, 0, 4}, {4, 0, 4}, {4, 0, 10}, {0, 0, 10}}, 0, 5};
  EXPECT_TRUE(ell.contains({2, 1, 8}));
  EXPECT_FALSE(ell.contains({8, 1, 8}));
}

TEST(Bounds, HoldsMovesThatCrossTheBoundary) {
  const Bounds square{{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, 0, 5};
  struct Case {
    const char* name;
    Vec3 from;
    Vec3 to;
    Vec3 position;
    Vec3 normal;
  };
  // Each row expects the held position 0.05 back from the crossed face, on the side where the move
  // started, with a normal pointing toward that starting side. In the last row the wall is
  // reported and the height stays 0.05 under the roof.
  const Case cases[] = {
      {"leaves through the wall x = 10", {5, 1, 5}, {12, 1, 5}, {9.95F, 1, 5}, {-1, 0, 0}},
      {"enters through the same wall", {12, 1, 5}, {8, 1, 5}, {10.05F, 1, 5}, {1, 0, 0}},
      {"enters through the roof", {5, 8, 5}, {5, 4, 5}, {5, 5.05F, 5}, {0, 1, 0}},
      {"leaves through the roof", {5, 4, 5}, {5, 7, 5}, {5, 4.95F, 5}, {0, -1, 0}},
      {"leaves through the floor", {5, 1, 5}, {5, -1, 5}, {5, 0.05F, 5}, {0, 1, 0}},
      {"leaving keeps its height within the walls", {5, 4.99F, 5}, {11, 9, 5}, {9.95F, 4.95F, 5}, {-1, 0, 0}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto held = square.hold(row.from, row.to);
    ASSERT_TRUE(held.has_value());
    expect_near(held->position, row.position);
    expect_near(held->normal, row.normal);
  }
  // A move that stays inside gives no hold, and so does one that passes outside the square without
  // meeting it.
  EXPECT_FALSE(square.hold({1, 1, 1}, {9, 1, 9}).has_value());
  EXPECT_FALSE(square.hold({-50, 1, 1}, {50, 1, -40}).has_value());
  // Corners listed the other way round give the same answer.
  const Bounds clockwise{{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, 0, 5};
  // The winding order of the corners does not flip the normal.
  expect_near(clockwise.hold({5, 1, 5}, {12, 1, 5})->normal, {-1, 0, 0});
}

TEST(Placement, RotationHelpers) {
  const Quat quarter{0, std::sqrt(0.5F), 0, std::sqrt(0.5F)};
  // This is the same +90-degree yaw, so +z goes to +x. Multiplying it by itself gives a half turn,
  // which sends +x to −x.
  expect_near(rotate(quarter, {0, 0, 1}), {1, 0, 0});
  const Quat half = multiply(quarter, quarter);
  expect_near(rotate(half, {1, 0, 0}), {-1, 0, 0});
}

}  // namespace
}  // namespace vexa_game::validate
