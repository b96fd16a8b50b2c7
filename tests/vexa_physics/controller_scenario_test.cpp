// Scenarios of the character controller (sweep, ground snap, commit) in small
// worlds, checked against heights, slopes and distances worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "vexa_physics/physics_world.hpp"

namespace vexa_physics {
namespace {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Transform;

// At 6 m/s a walker moves 0.1 m per tick, and gravity of 20 m/s² adds 1/3 m/s of downward speed
// each tick.
constexpr float tick_seconds = 1.0F / 60.0F;
constexpr float capsule_half = 0.9F;  // half height 0.5 + radius 0.4
const Shape capsule = Shape::capsule(0.5F, 0.4F);

// The size is taken as full edge lengths: the floor, 1 m thick and centred at y = -0.5, has its
// top face at y = 0.
Transform box_at(Vec3 centre, Vec3 size, vexa_core::Quat rotation = {}) { return Transform{centre, rotation, size}; }

vexa_core::Quat about_z(float degrees) {
  // A quaternion holds the half angle, so pi / 360 turns degrees straight into half-angle radians;
  // 90 degrees gives (0, 0, 0.707, 0.707).
  const float half = degrees * std::numbers::pi_v<float> / 360.0F;
  return {0, 0, std::sin(half), std::cos(half)};
}

// A bare walker made of the controller's primitives: its own gravity of
// 20 m/s², a sweep, the ground snap while standing, and a commit.
struct TestWalker {
  Body body;
  Vec3 position;
  float vertical_speed = 0.0F;
  bool grounded = false;
  bool sliding = false;
  std::optional<Body> ground;

  Shape shape = capsule;

  // Each tick updates the vertical speed, sweeps, corrects the speed from the sweep's result,
  // moves, snaps to the ground, and then commits the pose and steps the world.
  void tick(PhysicsWorld& world, float move_x, float move_z, const ControllerSettings& controller = walk_controller,
            float speed = 6.0F) {
    // While standing, or just landed, the fall speed is held at zero instead of growing, so a
    // grounded walker sweeps no downward motion.
    if (grounded && vertical_speed <= 0.0F) {
      vertical_speed = 0.0F;
    } else {
      vertical_speed -= 20.0F * tick_seconds;
    }
    const Vec3 wanted{move_x * speed * tick_seconds, vertical_speed * tick_seconds, move_z * speed * tick_seconds};
    const Movement movement = world.sweep(controller, body, shape, Pose{position, {}}, wanted);
    // A rising walker that covered less than half of its wanted climb hit something above it, so
    // its upward speed is dropped instead of pushing on into it.
    if (vertical_speed > 0.0F && movement.translation.y < 0.5F * wanted.y) vertical_speed = 0.0F;
    grounded = movement.grounded;
    sliding = movement.sliding;
    if (vertical_speed < 0.0F && grounded) vertical_speed = 0.0F;
    position = {position.x + movement.translation.x, position.y + movement.translation.y,
                position.z + movement.translation.z};
    ground.reset();
    // Only a grounded walker that is not rising is snapped, so a jump is not pulled back toward
    // the floor by the snap's downward correction.
    if (grounded && vertical_speed <= 0.0F) {
      const GroundSnap snap = world.ground_snap(body, shape, position);
      position.y += snap.correction;
      ground = snap.ground;
    }
    // commit writes the position into the body before the step, which is why world.pose matches
    // walker.position afterwards.
    world.commit(body, position, 0.0F);
    world.step();
  }
};

TestWalker spawn_walker(PhysicsWorld& world, Vec3 position, std::uint32_t player = 1) {
  TestWalker walker;
  walker.body = *world.add_character(position, PlayerId{player});
  walker.position = position;
  return walker;
}

// The floor spans 20 m each way from the origin, wide enough for every walk below.
Body add_floor(PhysicsWorld& world) { return *world.add_static_box(box_at({0, -0.5F, 0}, {40, 1, 40})); }

TEST(Controller, FallingCharacterComesToRestTwoCentimetresAboveTheFloor) {
  PhysicsWorld world;
  const Body floor = add_floor(world);
  TestWalker walker = spawn_walker(world, {0, 3, 0});
  // 120 ticks is 2 s, and falling from a bottom at 2.1 m takes about sqrt(2 * 2.1 / 20) = 0.46 s,
  // so the walker has long settled by the end.
  for (int tick = 0; tick < 120; ++tick) walker.tick(world, 0, 0);
  EXPECT_TRUE(walker.grounded);
  EXPECT_EQ(walker.vertical_speed, 0.0F);
  EXPECT_NEAR(walker.position.y - capsule_half, 0.02F, 1e-5F);
  EXPECT_EQ(walker.ground, floor);
  // Exact equality, not a near match: commit must store the walker's position unchanged.
  EXPECT_EQ(world.pose(walker.body)->translation, walker.position);
}

TEST(Controller, GroundSnapKeepsTheShapeTwoCentimetresUp) {
  PhysicsWorld world;
  const Body floor = add_floor(world);
  const Body character = *world.add_character({0, 5, 0}, PlayerId{1});
  struct Row {
    std::string name;
    float gap;  // between the capsule's bottom and the floor
    float correction;
    bool ground;
  };
  // Each row puts the capsule's bottom row.gap above the floor; within reach the correction is
  // 0.02 - gap (a gap of 0.05 gives -0.03), and the sunk row would need +0.06 but is capped at
  // 0.05.
  const std::vector<Row> rows{
      {"resting at 0.02 m", 0.02F, 0.0F, true},
      {"touching", 0.0F, 0.02F, true},
      {"0.05 m above", 0.05F, -0.03F, true},
      {"0.07 m above, the farthest reach", 0.0699F, -0.0499F, true},
      // The cast starts 0.05 m up and reaches 0.12 m: 0.10 m is beyond it.
      {"0.10 m above is out of reach", 0.10F, 0.0F, false},
      {"0.2 m above", 0.2F, 0.0F, false},
      {"sunk 0.04 m: at most 0.05 m a tick", -0.04F, 0.05F, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const GroundSnap snap = world.ground_snap(character, capsule, {0, capsule_half + row.gap, 0});
    EXPECT_NEAR(snap.correction, row.correction, 1e-5F);
    EXPECT_EQ(snap.ground.has_value(), row.ground);
    if (row.ground) {
      EXPECT_EQ(snap.ground, floor);
    }
  }
}

// A slope as a long box turned about z: its top rises towards +x at the angle.
TEST(Controller, SlopesUpToFortyFiveDegreesAreClimbedSteeperOnesSlideDown) {
  // The angles cover both sides of the 45-degree limit, and each one runs in a fresh world so that
  // nothing carries over.
  for (const float degrees : {5.0F, 20.0F, 35.0F, 44.0F, 45.0F, 46.0F, 55.0F, 70.0F, 85.0F}) {
    SCOPED_TRACE(std::to_string(degrees) + " degrees");
    PhysicsWorld world;
    world.add_static_box(box_at({0, 0, 0}, {80, 1, 10}, about_z(degrees)));
    const float radians = degrees * std::numbers::pi_v<float> / 180.0F;
    // The slab is 1 m thick, so its top lies 0.5 m from the centre along the tilted normal, which
    // meets the vertical at x = 0 at 0.5 / cos(angle): 0.707 m at 45 degrees.
    const float surface_at_zero = 0.5F / std::cos(radians);
    TestWalker walker = spawn_walker(world, {0, surface_at_zero + capsule_half + 0.3F, 0});
    // The first 30 ticks let the walker fall the 0.3 m and settle; on a climbable slope, the next
    // 30 must leave it where it was.
    for (int tick = 0; tick < 30; ++tick) walker.tick(world, 0, 0);
    const Vec3 settled = walker.position;
    for (int tick = 0; tick < 30; ++tick) walker.tick(world, 0, 0);
    const bool climbable = degrees <= 45.0F;
    if (climbable) {
      // Standing still on a climbable slope: no creeping down it.
      EXPECT_TRUE(walker.grounded);
      EXPECT_NEAR(walker.position.x, settled.x, 1e-4F);
      EXPECT_NEAR(walker.position.y, settled.y, 1e-4F);
    } else {
      EXPECT_FALSE(walker.grounded);
      EXPECT_TRUE(walker.sliding);
      EXPECT_LT(walker.position.y, settled.y - 0.1F);  // slides down
    }
    const Vec3 before = walker.position;
    // Thirty ticks at full speed ask for 30 * 0.1 = 3 m of run; on a climbable slope the rise
    // should be run * tan(angle), about 2.9 m at 44 degrees.
    for (int tick = 0; tick < 30; ++tick) walker.tick(world, 1, 0);
    const float run = walker.position.x - before.x;
    const float rise = walker.position.y - before.y;
    if (climbable) {
      // Walking keeps its horizontal speed and follows the surface up.
      EXPECT_NEAR(run, 30 * 6.0F * tick_seconds, 0.02F);
      EXPECT_NEAR(rise, run * std::tan(radians), 0.02F);
    } else {
      EXPECT_LT(rise, 0.0F);  // never gains height
    }
  }
}

// Stairs of four steps, 0.6 m deep, starting at x = 1.
void add_stairs(PhysicsWorld& world, float step_height) {
  // Each step is a solid column, 0.6 m deep, from the floor up to its own top: with 0.3 m steps
  // the tops are 0.3, 0.6, 0.9 and 1.2 m, and the first step spans x = 1 to 1.6.
  for (int step = 0; step < 4; ++step) {
    const float top = step_height * static_cast<float>(step + 1);
    world.add_static_box(box_at({1.0F + 0.6F * step + 0.3F, top * 0.5F, 0}, {0.6F, top, 4}));
  }
  const float top = step_height * 4.0F;
  // A 6 m landing at the full height follows the last step and spans x = 3.4 to 9.4.
  world.add_static_box(box_at({1.0F + 2.4F + 3.0F, top * 0.5F, 0}, {6.0F, top, 4}));
}

TEST(Controller, StairsAreClimbedUpToTheSettingsStepHeight) {
  // Shape::box takes half extents, so this box is 2 m long in x and 0.5 m from its centre to its
  // bottom.
  const Shape car = Shape::box({1.0F, 0.5F, 1.5F});
  struct Row {
    std::string name;
    const ControllerSettings* controller;
    Shape shape;
    float half_height;  // of the shape, centre to bottom
    float step_height;
    bool climbs;
  };
  const std::vector<Row> rows{
      {"walk: 0.1 m steps", &walk_controller, capsule, capsule_half, 0.1F, true},
      {"walk: 0.3 m steps", &walk_controller, capsule, capsule_half, 0.3F, true},
      {"walk: 0.34 m steps", &walk_controller, capsule, capsule_half, 0.34F, true},
      {"walk: 0.4 m steps are refused", &walk_controller, capsule, capsule_half, 0.4F, false},
      {"drive: 0.45 m steps", &drive_controller, capsule, capsule_half, 0.45F, true},
      {"drive: 0.55 m steps are refused", &drive_controller, capsule, capsule_half, 0.55F, false},
      {"drive, box body: 0.45 m steps", &drive_controller, car, 0.5F, 0.45F, true},
      {"drive, box body: 0.55 m steps are refused", &drive_controller, car, 0.5F, 0.55F, false},
      {"free: no steps at all", &free_controller, capsule, capsule_half, 0.3F, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PhysicsWorld world;
    add_floor(world);
    add_stairs(world, row.step_height);
    const float half_height = row.half_height;
    // Starting grounded, 0.02 m up, means no fall, so the walk begins at once; 90 ticks of 0.1 m
    // would reach x = 7.5, on the landing.
    TestWalker walker = spawn_walker(world, {-1.5F, half_height + 0.02F, 0});
    walker.shape = row.shape;
    walker.grounded = true;
    for (int tick = 0; tick < 90; ++tick) walker.tick(world, 1, 0, *row.controller);
    if (row.climbs) {
      EXPECT_GT(walker.position.x, 5.0F);
      EXPECT_NEAR(walker.position.y, 4 * row.step_height + half_height + 0.02F, 1e-3F);
      EXPECT_TRUE(walker.grounded);
    } else if (row.shape.kind == ShapeKind::Box) {
      // Its flat front stops the skin away from the riser.
      EXPECT_NEAR(walker.position.x, 1.0F - row.shape.half_extents.x - 0.02F, 1e-3F);
      EXPECT_NEAR(walker.position.y, half_height + 0.02F, 1e-3F);
    } else {
      // Stopped at the first riser, still on the floor: its round bottom (radius
      // 0.42 with the skin, centre 0.42 up) touches the riser's top edge, or its
      // side the riser itself when that is higher than the centre.
      const float below_centre = std::max(0.42F - row.step_height, 0.0F);
      EXPECT_NEAR(walker.position.x, 1.0F - std::sqrt(0.42F * 0.42F - below_centre * below_centre), 1e-3F);
      EXPECT_NEAR(walker.position.y, half_height + 0.02F, 1e-3F);
    }
  }
}

TEST(Controller, CharacterWalksDownStairsWithoutLeavingTheGround) {
  PhysicsWorld world;
  add_floor(world);
  add_stairs(world, 0.15F);
  // Starting on the landing, 0.6 m up (four 0.15 m steps), 120 ticks of 0.1 m carry the walker 12
  // m, to x = -4, past the foot of the stairs.
  TestWalker walker = spawn_walker(world, {8, 0.6F + capsule_half + 0.02F, 0});
  walker.grounded = true;
  int airborne_ticks = 0;
  for (int tick = 0; tick < 120; ++tick) {
    walker.tick(world, -1, 0);
    if (!walker.grounded) ++airborne_ticks;
  }
  EXPECT_LT(walker.position.x, 0.0F);
  EXPECT_NEAR(walker.position.y, capsule_half + 0.02F, 1e-3F);
  EXPECT_EQ(airborne_ticks, 0);  // snapped down each 0.15 m step
}

TEST(Controller, RisingPlatformCarriesTheCharacterAndIsItsGround) {
  PhysicsWorld world;
  add_floor(world);
  // The platform's top starts at 0.5 m, and each tick it is raised 0.02 m before the walker ticks,
  // so the walker must follow it up within its own tick.
  const Body platform = *world.add_kinematic_box(box_at({0, 0.25F, 0}, {4, 0.5F, 4}));
  TestWalker walker = spawn_walker(world, {0, 0.5F + capsule_half + 0.02F, 0});
  walker.grounded = true;
  float height = 0.25F;
  for (int tick = 0; tick < 60; ++tick) {
    height += 0.02F;  // 1.2 m/s upwards
    world.set_kinematic_pose(platform, Pose{{0, height, 0}, {}});
    walker.tick(world, 0, 0);
    ASSERT_TRUE(walker.grounded) << tick;
    EXPECT_EQ(walker.ground, platform);
  }
  // After 60 ticks the platform's centre is at 1.45 and its top at 1.7, so the walker's centre
  // should be at 1.7 + 0.9 + 0.02 = 2.62.
  EXPECT_NEAR(walker.position.y, height + 0.25F + capsule_half + 0.02F, 1e-3F);
}

TEST(Controller, WalkingIntoABoxPushesIt) {
  PhysicsWorld world;
  add_floor(world);
  // The crate spans x = 1.5 to 2.5, and the walker asks for 60 * 0.1 = 6 m of travel toward it.
  const Body crate = *world.add_dynamic_box(box_at({2, 0.5F, 0}, {1, 1, 1}));
  TestWalker walker = spawn_walker(world, {0, capsule_half + 0.02F, 0});
  walker.grounded = true;
  for (int tick = 0; tick < 60; ++tick) walker.tick(world, 1, 0);
  const Vec3 crate_position = world.pose(crate)->translation;
  EXPECT_GT(crate_position.x, 3.0F);                                     // moved well away
  EXPECT_NEAR(crate_position.z, 0.0F, 0.2F);                             // straight ahead
  EXPECT_LT(walker.position.x, crate_position.x - 0.5F - 0.4F + 0.05F);  // never inside it
}

TEST(Controller, CollisionsAreReportedInTheOrderMet) {
  PhysicsWorld world;
  const Body floor = add_floor(world);
  const Body wall = *world.add_static_box(box_at({2, 1, 0}, {1, 2, 4}));
  const Body character = *world.add_character({0, 2, 0}, PlayerId{1});
  // Down onto the floor (after 1.08 m of fall, a quarter of the move), then
  // along it into the wall.
  const Movement movement = world.sweep(free_controller, character, capsule, Pose{{0, 2, 0}, {}}, {3, -4, 0});
  const auto collisions = movement.collisions;
  ASSERT_GE(collisions.size(), 2U);
  EXPECT_EQ(collisions[0].body, floor);
  EXPECT_EQ(collisions[1].body, wall);
  // The wall's face is at x = 1.5, and the capsule stays its radius of 0.4 plus the 0.02 skin away
  // from it: 1.5 - 0.42 = 1.08.
  EXPECT_NEAR(movement.translation.x, 1.5F - 0.42F, 1e-4F);
  EXPECT_NEAR(2.0F + movement.translation.y, capsule_half + 0.02F, 1e-4F);
}

TEST(Controller, SweepsHonourGroupsRolesAndLaunchedObjects) {
  struct Row {
    std::string name;
    bool players_collide;
    BodyRole mover_role;
    BodyRole other_role;
    bool blocked;
  };
  const std::vector<Row> rows{
      {"walkers pass through each other", false, BodyRole::Character, BodyRole::Character, false},
      {"walkers collide when the game says so", true, BodyRole::Character, BodyRole::Character, true},
      {"a walker bumps into a driven vehicle", false, BodyRole::Character, BodyRole::Vehicle, true},
      {"a walker passes through a passenger", true, BodyRole::Character, BodyRole::Passenger, false},
      {"a driven car drives through a walker", true, BodyRole::Vehicle, BodyRole::Character, false},
      {"a driven car stops at another driven car", false, BodyRole::Vehicle, BodyRole::Vehicle, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PhysicsWorld world;
    world.set_players_collide(row.players_collide);
    const Body mover = *world.add_character({0, 1, 0}, PlayerId{1});
    const Body other = *world.add_character({3, 1, 0}, PlayerId{2});
    world.set_body_role(mover, row.mover_role);
    world.set_body_role(other, row.other_role);
    const Movement movement = world.sweep(free_controller, mover, capsule, Pose{{0, 1, 0}, {}}, {6, 0, 0});
    // Blocked means stopping with two 0.4 m radii and the 0.02 m skin between the centres, at 3 -
    // 0.82 = 2.18; an unblocked sweep covers the whole 6 m.
    EXPECT_NEAR(movement.translation.x, row.blocked ? 3.0F - 0.82F : 6.0F, 1e-4F);
  }

  // A character's sweeps pass through what it launched; others' do not.
  PhysicsWorld world;
  const Body owner = *world.add_character({0, 1, 0}, PlayerId{1});
  const Body stranger = *world.add_character({0, 1, 5}, PlayerId{2});
  // The arrow spans z = -1.5 to 6.5, across both paths, with its near face at x = 2.75, so the
  // stranger stops at 2.75 - 0.42 = 2.33.
  const Body arrow = *world.add_dynamic_box(box_at({3, 1, 2.5F}, {0.5F, 4, 8}));
  world.set_owner(arrow, PlayerId{1});
  EXPECT_NEAR(world.sweep(free_controller, owner, capsule, Pose{{0, 1, 0}, {}}, {6, 0, 0}).translation.x, 6.0F, 1e-4F);
  EXPECT_NEAR(world.sweep(free_controller, stranger, capsule, Pose{{0, 1, 5}, {}}, {6, 0, 0}).translation.x,
              3.0F - 0.25F - 0.42F, 1e-4F);
}

TEST(Controller, LaunchedObjectPassesThroughItsOwnerAndHitsAnotherPlayer) {
  PhysicsWorld world;
  const Body owner = *world.add_character({0, 1, 0}, PlayerId{1});
  const Body target = *world.add_character({6, 1, 0}, PlayerId{2});
  // Launched from inside its owner, as a thrown object starts.
  const Body ball = *world.add_dynamic_box(box_at({0, 1.2F, 0}, {0.3F, 0.3F, 0.3F}));
  world.set_owner(ball, PlayerId{1});
  // At 30 m/s the ball moves 0.5 m a tick, so it clears the owner's capsule within a tick or two.
  world.set_velocity(ball, {30, 0, 0});
  float farthest = -10.0F;
  bool passed_owner_at_speed = false;
  for (int tick = 0; tick < 40; ++tick) {
    world.step();
    const Vec3 at = world.pose(ball)->translation;
    farthest = std::max(farthest, at.x);
    // The flag keeps the last reading taken while the ball is between 0.6 and 2 m, just past the
    // owner, and is true only if the ball was still near full speed there.
    if (at.x > 0.6F && at.x < 2.0F) passed_owner_at_speed = world.linear_velocity(ball)->x > 29.0F;
  }
  EXPECT_TRUE(passed_owner_at_speed);
  EXPECT_LT(farthest, 6.0F - 0.4F);  // stopped at the target's capsule
  EXPECT_LT(world.linear_velocity(ball)->x, 1.0F);
  // Neither character was moved by the ball: both poses are still their spawn positions.
  EXPECT_EQ(world.pose(owner)->translation, (Vec3{0, 1, 0}));
  EXPECT_EQ(world.pose(target)->translation, (Vec3{6, 1, 0}));
}

TEST(Controller, DynamicBoxesAreNeverSteppedOnto) {
  PhysicsWorld world;
  add_floor(world);
  // A heavy low slab (0.3 m) that the walker could step onto were it static.
  const Body slab = *world.add_dynamic_box(box_at({2, 0.15F, 0}, {1, 0.3F, 4}));
  TestWalker walker = spawn_walker(world, {0, capsule_half + 0.02F, 0});
  walker.grounded = true;
  // 0.3 m is within the walk controller's step height, as the stairs test shows, so only the slab
  // being dynamic keeps the walker off it; on every tick the rise must stay under 0.05 m.
  for (int tick = 0; tick < 20; ++tick) {
    walker.tick(world, 1, 0);
    EXPECT_LT(walker.position.y, capsule_half + 0.02F + 0.05F) << tick;
  }
  (void)slab;
}

}  // namespace
}  // namespace vexa_physics
