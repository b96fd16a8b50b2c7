/*
 * Tests how a RuntimeObject moves and meets other geometry. It covers a platform's loop, a door's
 * scheduled opening and closing, and a scripted move's eased path. It also covers containment with
 * and without character margins, ray hits on a box, and push_out choosing which face to push a
 * character through. Objects are built straight from validated specs through new_object in the
 * lobby, without a simulation. Motion is read back through position_at and mover_offset at chosen
 * ticks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim_fixture.hpp"
#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim::game {
namespace {

using testing::door;
using testing::object;
using testing::platform;
using vexa_core::Vec3;
using vexa_core::world::Scope;
using vexa_game::file::BodyDef;

// Builds the object in the lobby with no owner, taking its id from the spec.
RuntimeObject make(const vexa_game::validate::ObjectSpec& spec) {
  return new_object({}, spec.id, spec, std::nullopt, true, Scope::lobby());
}

void expect_near(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4F);
  EXPECT_NEAR(actual.y, expected.y, 1e-4F);
  EXPECT_NEAR(actual.z, expected.z, 1e-4F);
}

TEST(RuntimeObjectMotion, PlatformTravelsToItsEndAndBack) {
  const RuntimeObject lift = make(object("лифт", 1, {8, 0.2F, 2}, {2, 0.4F, 2}, BodyDef::kinematic,
                                         {platform({8, 4.2F, 2}, 480)}));
  expect_near(lift.position_at(0), {8, 0.2F, 2});
  // The platform runs out over 240 ticks and back over 240; at tick 120, half way out, it is 2 of
  // its 4 height up.
  expect_near(lift.position_at(120), {8, 2.2F, 2});
  expect_near(lift.position_at(240), {8, 4.2F, 2});
  expect_near(lift.position_at(480), {8, 0.2F, 2});
  EXPECT_EQ(make(object("камень", 2, {})).mover_offset(10), std::nullopt);
}

TEST(RuntimeObjectMotion, DoorOpensAndClosesAtItsPace) {
  GameRuntime runtime;
  runtime.push(make(object("дверь", 1, {0, 1, 0}, {2, 2, 0.2F}, BodyDef::kinematic, {door({0, 3, 0}, 90)})));
  RuntimeObject& gate = runtime.objects[0];
  expect_near(*gate.mover_offset(0), {0, 0, 0});

  runtime.schedule_door(0, true, 100);
  // An open order at tick 100 starts moving at 112; the door then takes 90 ticks to open fully,
  // reaching 1 at 202.
  EXPECT_EQ(gate.door.start, 112U);
  EXPECT_FLOAT_EQ(gate.door.fraction(111, 90), 0.0F);
  EXPECT_FLOAT_EQ(gate.door.fraction(202, 90), 1.0F);
  const DoorMotion opening = gate.door;
  runtime.schedule_door(0, true, 140);
  EXPECT_EQ(gate.door, opening);  // an open order while opening changes nothing

  runtime.schedule_door(0, false, 150);
  EXPECT_EQ(gate.door.start, 162U);
  // Closing at 150 starts at 162, when the door had opened for 162 - 112 = 50 of 90 ticks, so it
  // closes from 50/90.
  EXPECT_FLOAT_EQ(gate.door.from, 50.0F / 90.0F);
  EXPECT_GT(gate.door.fraction(211, 90), 0.0F);
  // Closing takes only the 50 ticks the opening covered: still above 0 at 211 and shut at 212.
  EXPECT_FLOAT_EQ(gate.door.fraction(212, 90), 0.0F);
  // The offset is the door's {0, 3, 0} travel scaled by the fraction open.
  expect_near(*gate.mover_offset(162), {0, 3 * 50.0F / 90.0F, 0});
}

TEST(RuntimeObjectMotion, ScriptedMoveEasesBetweenItsTicks) {
  RuntimeObject box = make(object("ящик", 1, {0, 0, 0}, {1, 1, 1}, BodyDef::kinematic));
  box.motion = ScriptedMove{10, 20, {0, 0, 0}, {10, 0, 0}};
  // Before its start tick the object stays at the move's first point.
  expect_near(box.position_at(5), {0, 0, 0});
  expect_near(box.position_at(15), {5, 0, 0});  // smoothstep(0.5) = 0.5
  // Tick 12 is 0.2 of the way; smoothstep gives 0.2² × (3 - 2 × 0.2) = 0.104, so x = 1.04.
  expect_near(box.position_at(12), {10 * (0.04F * (3 - 0.4F)), 0, 0});
  expect_near(box.position_at(99), {10, 0, 0});
}

TEST(RuntimeObjectGeometry, ContainmentWithAndWithoutCharacterMargins) {
  const RuntimeObject cube = make(object("куб", 1, {0, 0, 0}, {2, 2, 2}, BodyDef::trigger));
  struct Case {
    Vec3 point;
    bool character;
    bool point_inside;
  } const cases[] = {{{0, 1.85F, 0}, true, false},
                     {{1.35F, 0, 0}, true, false},
                     {{0, 1.95F, 0}, false, false},
                     {{0, 0.95F, 0}, true, true}};
  for (const Case& c : cases) {
    // contains answers for a character standing at the point, and contains_point for the bare
    // point.
    EXPECT_EQ(cube.contains(c.point, 0), c.character) << c.point.x << ' ' << c.point.y;
    EXPECT_EQ(cube.contains_point(c.point, 0), c.point_inside) << c.point.x << ' ' << c.point.y;
  }
  RuntimeObject prism = cube;
  // Giving a copy of the cube a prism region makes both tests answer false at the origin.
  prism.region = vexa_core::world::Region::prism({{-1, -1}, {1, 1}});
  EXPECT_FALSE(prism.contains_point({0, 0, 0}, 0));
  EXPECT_FALSE(prism.contains({0, 0, 0}, 0));
}

TEST(RuntimeObjectGeometry, RayHitsTheBoxSlabs) {
  const RuntimeObject unit = make(object("куб", 1, {0, 0, 0}, {1, 1, 1}, BodyDef::trigger));
  const auto [hit, distance] = unit.ray_hit({-5, 0, 0}, {1, 0, 0}, 0);
  EXPECT_TRUE(hit);
  // The unit box's near face is at x = -0.5, 4.5 from the start at x = -5.
  EXPECT_FLOAT_EQ(distance, 4.5F);
  EXPECT_FALSE(unit.ray_hit({-5, 2, 0}, {1, 0, 0}, 0).first);
  // A ray starting inside the box hits at distance 0.
  EXPECT_EQ(unit.ray_hit({0, 0, 0}, {0, 0, 1}, 0), (std::pair{true, 0.0F}));
}

TEST(RuntimeObjectGeometry, PushOutGoesAcrossTheNarrowerSide) {
  // 2 m wide (x), 4 m long (z): a point at the centre leaves along +x.
  const vexa_core::world::Transform car{{10, 0, 0}, {}, {2, 1, 4}};
  // Half the 2 m width plus 0.55 from the centre: 10 + 1 + 0.55 = 11.55.
  expect_near(RuntimeObject::push_out(car, {10, 0, 0}, {}), {11.55F, 0, 0});
  // A point left of centre leaves through the nearer -x face, to 10 - 1 - 0.55; its height is
  // kept.
  expect_near(RuntimeObject::push_out(car, {9.5F, 0.3F, 0}, {}), {8.45F, 0.3F, 0});
  // From the centre, a velocity along -x picks the -x face instead of the default +x.
  expect_near(RuntimeObject::push_out(car, {10, 0, 0}, {-5, 0, 0}), {8.45F, 0, 0});
  // Near the front the room along z is smaller: pushed out ahead.
  expect_near(RuntimeObject::push_out(car, {10, 0, 2.2F}, {}), {10, 0, 2.55F});
  // Turned a quarter about +Y, local x is world -z.
  const vexa_core::world::Transform turned{{0, 0, 0}, yaw_rotation(std::numbers::pi_v<float> / 2), {2, 1, 4}};
  // The narrower local x side now faces world z, so the push goes to z = -1.55.
  expect_near(RuntimeObject::push_out(turned, {0, 0, 0}, {}), {0, 0, -1.55F});
  // A character touches the box up to somewhere between 0.35 and 0.45 past its side face.
  EXPECT_TRUE(RuntimeObject::box_touches_character(car, {11.35F, 0, 0}));
  EXPECT_FALSE(RuntimeObject::box_touches_character(car, {11.45F, 0, 0}));
}

TEST(RuntimeObjectGeometry, YawOfAPlacementIsItsTurnAboutUp) {
  // yaw_of undoes yaw_rotation for angles inside ±π, including negative ones.
  EXPECT_NEAR(yaw_of(yaw_rotation(1.2F)), 1.2F, 1e-5F);
  EXPECT_NEAR(yaw_of(yaw_rotation(-2.5F)), -2.5F, 1e-5F);
}

}  // namespace
}  // namespace vexa_sim::game
