// PhysicsWorld: bodies, collision groups and roles, tags, removal, kinematic
// poses, velocities, buoyancy and the solid ray cast.

#include "vexa_physics/physics_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexa_core/world/world.hpp"

namespace vexa_physics {
namespace {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Transform;

// NaN and infinity feed the rows below that must be refused or ignored as non-finite.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The third field is the full box size, which the world halves into Shape::box half extents: size
// {2, 0.5, 2} gives {1, 0.25, 1} below.
Transform box_transform(Vec3 position, Vec3 size) { return Transform{position, {}, size}; }

TEST(PhysicsWorld, BodiesGetTheGroupsAndTagsOfTheirKind) {
  // Runs twice because the character's second group value is the only one that depends on
  // set_players_collide; every other row must come out the same either way.
  for (const bool collide : {false, true}) {
    SCOPED_TRACE(collide ? "players collide" : "players pass through each other");
    PhysicsWorld world;
    world.set_players_collide(collide);
    const Body fixed = *world.add_static_box(box_transform({0, 0, 0}, {1, 1, 1}));
    const Body dynamic = *world.add_dynamic_box(box_transform({0, 3, 0}, {1, 1, 1}));
    const Body platform = *world.add_kinematic_box(box_transform({5, 0, 0}, {2, 0.5F, 2}));
    // add_kinematic_box returns one body of the moving object; kinematic_partner gives the second
    // body made with it, which the rows below expect to be KinematicPosition.
    const Body pusher = *world.kinematic_partner(platform);
    const Body character = *world.add_character({0, 5, 0}, PlayerId{7});
    struct Row {
      std::string name;
      Body body;
      BodyType type;
      CollisionGroups groups;
      ColliderTag tag;
    };
    // The character's second value is 11 when players collide and 9 otherwise, and 11 − 9 = 2 is
    // its own first value. The fixed member's second value 2 equals the character's first value,
    // and the kinematic member's second value 1 equals the first value of static and dynamic
    // boxes. The character's tag carries its player id 7.
    const std::vector<Row> rows{
        {"static box", fixed, BodyType::Fixed, {1, GROUP_ALL}, {}},
        {"dynamic box", dynamic, BodyType::Dynamic, {1, GROUP_ALL}, {}},
        {"moving object, fixed member", platform, BodyType::Fixed, {8, 2}, {}},
        {"moving object, kinematic member", pusher, BodyType::KinematicPosition, {4, 1}, {}},
        {"character", character, BodyType::KinematicPosition, {2, collide ? 11U : 9U}, {7, TAG_CHARACTER}},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(world.body_type(row.body), row.type);
      EXPECT_EQ(world.groups(row.body), row.groups);
      EXPECT_EQ(world.tag(row.body), row.tag);
    }
    // Half height 0.5 plus radius 0.4 puts the capsule's tip 0.9 from its centre, the figure the
    // resting heights below add the 0.02 skin to.
    EXPECT_EQ(world.shape(character), Shape::capsule(0.5F, 0.4F));
    EXPECT_EQ(world.shape(platform), Shape::box({1, 0.25F, 1}));
  }
}

TEST(PhysicsWorld, RolesSetGroupsAndTheVehicleBit) {
  struct Row {
    std::string name;
    BodyRole role;
    bool collide;
    CollisionGroups groups;
    bool vehicle_bit;
  };
  // Vehicle values are 10 and 11 whatever collide is: 10 = 8 + 2 and 11 = 8 + 2 + 1, sums of the
  // fixed member's, character's and boxes' first values. A passenger gets 0, 0, and
  // body_role_from_byte turns the unknown byte 9 into Vehicle.
  const std::vector<Row> rows{
      {"character", BodyRole::Character, false, {2, 9}, false},
      {"character, players collide", BodyRole::Character, true, {2, 11}, false},
      {"passenger", BodyRole::Passenger, false, {0, 0}, false},
      {"vehicle", BodyRole::Vehicle, false, {10, 11}, true},
      {"vehicle, players collide", BodyRole::Vehicle, true, {10, 11}, true},
      {"unknown byte 9 is a vehicle", body_role_from_byte(9), false, {10, 11}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh world per row, so no role or collide setting from an earlier row can linger.
    PhysicsWorld world;
    world.set_players_collide(row.collide);
    const Body character = *world.add_character({0, 0, 0}, PlayerId{3});
    world.set_body_role(character, row.role);
    EXPECT_EQ(world.groups(character), row.groups);
    EXPECT_EQ(world.tag(character)->has(TAG_VEHICLE), row.vehicle_bit);
    // Whatever the role, the tag keeps the player id and the character bit; only the vehicle bit
    // changes.
    EXPECT_EQ(world.tag(character)->id, 3U);
    EXPECT_TRUE(world.tag(character)->has(TAG_CHARACTER));
  }
  // Seated and back: the walking groups return and the vehicle bit is gone.
  PhysicsWorld world;
  const Body character = *world.add_character({0, 0, 0}, PlayerId{3});
  world.set_body_role(character, BodyRole::Vehicle);
  world.set_body_role(character, BodyRole::Passenger);
  world.set_body_role(character, BodyRole::Character);
  EXPECT_EQ(world.groups(character), (CollisionGroups{2, 9}));
  EXPECT_EQ(world.tag(character), (ColliderTag{3, TAG_CHARACTER}));
}

TEST(PhysicsWorld, RemovingAMovingObjectTakesItsPartnerButNotTheOtherWayRound) {
  PhysicsWorld world;
  const Body platform = *world.add_kinematic_box(box_transform({0, 0, 0}, {2, 1, 2}));
  const Body pusher = *world.kinematic_partner(platform);
  // Removing only the kinematic member leaves the fixed member and its pair entry, so
  // kinematic_partner still returns the handle that is now gone.
  world.remove_body(pusher);
  EXPECT_FALSE(world.contains(pusher));
  EXPECT_TRUE(world.contains(platform));
  EXPECT_EQ(world.kinematic_partner(platform), pusher);  // the pair entry stays

  PhysicsWorld second;
  const Body fixed = *second.add_kinematic_box(box_transform({0, 0, 0}, {2, 1, 2}));
  const Body partner = *second.kinematic_partner(fixed);
  // Removing the fixed member takes its partner with it and drops the pair entry, leaving an empty
  // world.
  second.remove_body(fixed);
  EXPECT_FALSE(second.contains(fixed));
  EXPECT_FALSE(second.contains(partner));
  EXPECT_EQ(second.body_count(), 0U);
  EXPECT_FALSE(second.kinematic_partner(fixed).has_value());
}

TEST(PhysicsWorld, StaleHandlesDoNothing) {
  PhysicsWorld world;
  const Body old = *world.add_dynamic_box(box_transform({0, 0, 0}, {1, 1, 1}));
  // The freed slot is taken by the next box under a new generation, so the old handle no longer
  // matches it.
  world.remove_body(old);
  const Body reused = *world.add_dynamic_box(box_transform({4, 0, 0}, {1, 1, 1}));
  ASSERT_EQ(reused.index, old.index);  // the slot is reused under a new generation
  // Each call through the stale handle must be ignored rather than reach the body now in that
  // slot: no velocity, no removal and no owner in its tag.
  world.set_velocity(old, {1, 2, 3});
  world.remove_body(old);
  world.set_owner(old, PlayerId{1});
  EXPECT_TRUE(world.contains(reused));
  EXPECT_EQ(world.linear_velocity(reused), (Vec3{0, 0, 0}));
  EXPECT_EQ(world.tag(reused), ColliderTag{});
  EXPECT_FALSE(world.pose(old).has_value());
}

TEST(PhysicsWorld, RefusesNonFinitePosesAtTheDoor) {
  PhysicsWorld world;
  // Each add checks its input before making a body. A NaN position or NaN rotation gives
  // NonFinitePose and an infinite size gives NonFiniteSize, so body_count stays 0.
  EXPECT_EQ(world.add_static_box(box_transform({not_a_number, 0, 0}, {1, 1, 1})).error(), PhysicsError::NonFinitePose);
  EXPECT_EQ(world.add_dynamic_box(box_transform({0, 0, 0}, {1, infinity, 1})).error(), PhysicsError::NonFiniteSize);
  EXPECT_EQ(world.add_kinematic_box(Transform{{0, 0, 0}, {not_a_number, 0, 0, 1}, {1, 1, 1}}).error(),
            PhysicsError::NonFinitePose);
  EXPECT_EQ(world.add_character({0, infinity, 0}, PlayerId{1}).error(), PhysicsError::NonFinitePose);
  EXPECT_EQ(world.body_count(), 0U);

  const Body character = *world.add_character({0, 1, 0}, PlayerId{1});
  const Body platform = *world.add_kinematic_box(box_transform({0, -1, 0}, {4, 1, 4}));
  const Body crate = *world.add_dynamic_box(box_transform({0, 5, 0}, {1, 1, 1}));
  // Each non-finite input below must be dropped whole: the NaN commit, the commit with infinite
  // yaw, the NaN teleport, the infinite kinematic pose, the NaN velocity and the NaN buoyancy
  // fraction.
  world.commit(character, {not_a_number, 0, 0}, 0);
  world.commit(character, {0, 0, 0}, infinity);
  world.teleport_character(character, {0, not_a_number, 0});
  world.set_kinematic_pose(platform, Pose{{infinity, 0, 0}, {}});
  world.set_velocity(crate, {0, not_a_number, 0});
  world.apply_buoyancy(crate, not_a_number, 1, 1);
  world.step();
  // The character and platform must be exactly where they were added; the crate falls under
  // gravity, so it only has to stay finite.
  EXPECT_EQ(world.pose(character)->translation, (Vec3{0, 1, 0}));
  EXPECT_EQ(world.pose(platform)->translation, (Vec3{0, -1, 0}));
  EXPECT_TRUE(std::isfinite(world.pose(crate)->translation.y));
  EXPECT_FALSE(world.raycast({not_a_number, 0, 0}, {0, -1, 0}, 10, std::nullopt).has_value());
  // A zero-size box still gets an inside, so the engine never sees a flat box.
  EXPECT_TRUE(world.add_static_box(box_transform({9, 0, 0}, {0, 0, 0})).has_value());
}

TEST(PhysicsWorld, KinematicPosesTakeEffectAtTheStep) {
  PhysicsWorld world;
  const Body character = *world.add_character({0, 1, 0}, PlayerId{1});
  // commit only queues the pose, which lands in step. Yaw pi is a half turn about +Y, whose
  // quaternion y part is sin(pi / 2) = 1.
  world.commit(character, {1, 2, 3}, std::numbers::pi_v<float>);
  EXPECT_EQ(world.pose(character)->translation, (Vec3{0, 1, 0}));
  world.step();
  EXPECT_EQ(world.pose(character)->translation, (Vec3{1, 2, 3}));
  EXPECT_NEAR(world.pose(character)->rotation.y, 1.0F, 1e-6F);  // half a turn about +Y
  // teleport_character replaces the translation at the next step and keeps the rotation from the
  // last commit.
  world.teleport_character(character, {5, 5, 5});
  world.step();
  EXPECT_EQ(world.pose(character)->translation, (Vec3{5, 5, 5}));
  EXPECT_NEAR(world.pose(character)->rotation.y, 1.0F, 1e-6F);  // rotation unchanged

  // The fixed member moves at once; its pusher follows in the step.
  const Body platform = *world.add_kinematic_box(box_transform({0, 0, 0}, {2, 1, 2}));
  const Body pusher = *world.kinematic_partner(platform);
  // set_kinematic_pose moves this member at once, while its partner keeps the old pose until step.
  world.set_kinematic_pose(platform, Pose{{0, 3, 0}, {}});
  EXPECT_EQ(world.pose(platform)->translation, (Vec3{0, 3, 0}));
  EXPECT_EQ(world.pose(pusher)->translation, (Vec3{0, 0, 0}));
  world.step();
  EXPECT_EQ(world.pose(pusher)->translation, (Vec3{0, 3, 0}));

  // Fixed and dynamic bodies ignore commits; set_velocity moves only dynamic ones.
  const Body wall = *world.add_static_box(box_transform({9, 0, 0}, {1, 1, 1}));
  // commit and set_velocity on a static box are both ignored, so it is still at x = 9 after the
  // step.
  world.commit(wall, {0, 0, 0}, 0);
  world.set_velocity(wall, {1, 0, 0});
  world.step();
  EXPECT_EQ(world.pose(wall)->translation, (Vec3{9, 0, 0}));
}

TEST(PhysicsWorld, DynamicBoxesFallOntoStaticBoxesAndRest) {
  PhysicsWorld world;
  // A floor centred at −0.5 with height 1 has its top at y = 0, so a 1 m crate rests with its
  // centre at 0.5.
  world.add_static_box(box_transform({0, -0.5F, 0}, {20, 1, 20}));
  const Body crate = *world.add_dynamic_box(box_transform({0, 3, 0}, {1, 1, 1}));
  // A thin static plate (2 cm): its margin must not swallow it.
  world.add_static_box(box_transform({5, 0.01F, 0}, {4, 0.02F, 4}));
  // The plate's top is at 0.01 + 0.02 / 2 = 0.02, so this 0.5 m box should rest at 0.02 + 0.25 =
  // 0.27.
  const Body on_plate = *world.add_dynamic_box(box_transform({5, 2, 0}, {0.5F, 0.5F, 0.5F}));
  for (int tick = 0; tick < 180; ++tick) world.step();
  EXPECT_NEAR(world.pose(crate)->translation.y, 0.5F, 0.02F);
  EXPECT_NEAR(world.pose(on_plate)->translation.y, 0.02F + 0.25F, 0.02F);
}

// Bullet keeps the pairs it made until told otherwise: a crate resting on a
// character must fall once the character becomes a passenger (groups 0, 0).
TEST(PhysicsWorld, RoleChangesDropContactsMadeBefore) {
  PhysicsWorld world;
  world.add_static_box(box_transform({0, -0.5F, 0}, {20, 1, 20}));
  // The character is kinematic and never moved, so it stays at y = 1 with its capsule top at 1 +
  // 0.9 = 1.9, and the 0.6 m crate's centre sits 0.3 above that.
  const Body character = *world.add_character({0, 1, 0}, PlayerId{1});
  const Body crate = *world.add_dynamic_box(box_transform({0, 2.5F, 0}, {0.6F, 0.6F, 0.6F}));
  for (int tick = 0; tick < 90; ++tick) world.step();
  EXPECT_NEAR(world.pose(crate)->translation.y, 1.9F + 0.3F, 0.03F);  // on the capsule's top
  // As a passenger the character's groups become 0, 0. The contact the crate already had must go
  // as well, or the crate would stay on the capsule.
  world.set_body_role(character, BodyRole::Passenger);
  for (int tick = 0; tick < 90; ++tick) world.step();
  EXPECT_NEAR(world.pose(crate)->translation.y, 0.3F, 0.03F);  // through it, onto the floor
}

// The kinematic member of a moving object pushes boxes; its fixed member,
// which characters stand on, lets boxes through.
TEST(PhysicsWorld, MovingObjectsPushBoxesWithTheirKinematicMember) {
  PhysicsWorld world;
  world.add_static_box(box_transform({0, -0.5F, 0}, {40, 1, 40}));
  // Moving this handle with set_kinematic_pose carries its kinematic partner along at each step,
  // as the earlier test shows, and that partner is what pushes the crate.
  const Body pusher = *world.add_kinematic_box(box_transform({-3, 0.5F, 0}, {1, 1, 2}));
  const Body crate = *world.add_dynamic_box(box_transform({0, 0.5F, 0}, {1, 1, 1}));
  for (int tick = 0; tick < 30; ++tick) world.step();
  for (int tick = 1; tick <= 120; ++tick) {
    // 0.05 m per step: after 120 steps x = −3 + 6 = 3, so the 1 m box's front is at 3.5, and a 1 m
    // crate ahead of it has its centre past 4, less a 0.05 tolerance.
    world.set_kinematic_pose(pusher, Pose{{-3.0F + 0.05F * tick, 0.5F, 0}, {}});  // 3 m/s along +x
    world.step();
  }
  // The pusher's front is at 3.5 m; the crate stays ahead of it.
  EXPECT_GT(world.pose(crate)->translation.x, 3.5F + 0.5F - 0.05F);

  // A fixed member alone (its pusher gone) lets the crate pass through.
  PhysicsWorld second;
  second.add_static_box(box_transform({0, -0.5F, 0}, {40, 1, 40}));
  const Body platform = *second.add_kinematic_box(box_transform({0, 0.5F, 0}, {1, 1, 2}));
  // Only the partner is removed, so the fixed member still fills y 0 to 1, yet the box must fall
  // through it to rest on the floor at 0.25.
  second.remove_body(*second.kinematic_partner(platform));
  const Body falling = *second.add_dynamic_box(box_transform({0, 3, 0}, {0.5F, 0.5F, 0.5F}));
  for (int tick = 0; tick < 120; ++tick) second.step();
  EXPECT_NEAR(second.pose(falling)->translation.y, 0.25F, 0.03F);
}

TEST(PhysicsWorld, BuoyancyClearsForcesLiftsAndDamps) {
  PhysicsWorld world;
  const Body crate = *world.add_dynamic_box(box_transform({0, 0, 0}, {1, 1, 1}));
  const float mass = 1.0F;  // 1 m³ at density 1

  world.set_velocity(crate, {2, 0, 0});
  world.apply_buoyancy(crate, 0.5F, 1.0F, 0.0F);
  // Fraction 0.5, second argument 1 and no drag: 0.5 × 2 × 9.81 × 1 gives an upward force of 9.81.
  EXPECT_NEAR(world.applied_force(crate)->y, 1.0F * 2.0F * 9.81F * mass * 0.5F, 1e-4F);
  // Fraction 0 only clears the force; velocities stay.
  world.apply_buoyancy(crate, 0.0F, 1.0F, 20.0F);
  EXPECT_EQ(world.applied_force(crate), (Vec3{0, 0, 0}));
  EXPECT_EQ(world.linear_velocity(crate), (Vec3{2, 0, 0}));
  // Drag 20 at fraction 1 and 2 m/s: k = min(0.9, 3 × 20 / 60) = 0.9.
  world.apply_buoyancy(crate, 1.0F, 0.0F, 20.0F);
  // Damping multiplies the velocity by 1 − k: 2 × (1 − 0.9) = 0.2.
  EXPECT_NEAR(world.linear_velocity(crate)->x, 0.2F, 1e-6F);
  // Below the cap: k = (0.2 + 1) × 0.5 × 1 / 60 = 0.01.
  world.apply_buoyancy(crate, 0.5F, 0.0F, 1.0F);
  // 0.2 × (1 − 0.01) with k from the comment above.
  EXPECT_NEAR(world.linear_velocity(crate)->x, 0.2F * 0.99F, 1e-6F);
}

TEST(PhysicsWorld, BuoyancyOneFloatsABoxHalfSubmerged) {
  PhysicsWorld world;
  const float surface = 0.0F;
  // The box starts 1 m above the surface and falls in. With second argument 1 it must settle half
  // submerged, and drag 2 over 900 steps damps the bobbing to near zero speed.
  const Body crate = *world.add_dynamic_box(box_transform({0, 1.5F, 0}, {1, 1, 1}));
  for (int tick = 0; tick < 900; ++tick) {
    // The submerged fraction of a 1 m box, as the simulation measures it.
    const float bottom = world.pose(crate)->translation.y - 0.5F;
    // 0 while the bottom is above the surface and 1 once the whole 1 m is under it; for example,
    // centre 0.2 gives bottom −0.3 and fraction 0.3.
    const float fraction = std::clamp((surface - bottom) / 1.0F, 0.0F, 1.0F);
    world.apply_buoyancy(crate, fraction, 1.0F, 2.0F);
    world.step();
  }
  EXPECT_NEAR(world.pose(crate)->translation.y, surface, 0.01F);  // centre at the surface
  EXPECT_NEAR(world.linear_velocity(crate)->y, 0.0F, 0.01F);
}

TEST(PhysicsWorld, RaycastIsSolidAndUnfiltered) {
  PhysicsWorld world;
  const Body floor = *world.add_static_box(box_transform({0, -0.5F, 0}, {10, 1, 10}));
  // A capsule of radius 0.4 at x = 3: a ray along −x meets its side at 3.4.
  const Body character = *world.add_character({3, 1, 0}, PlayerId{1});
  world.set_body_role(character, BodyRole::Passenger);  // groups 0/0: still hit
  // A 1 m box at x = −3: a ray along +x meets its near face at −3.5.
  const Body platform = *world.add_kinematic_box(box_transform({-3, 1, 0}, {1, 1, 1}));
  struct Row {
    std::string name;
    Vec3 origin;
    Vec3 direction;
    float max_distance;
    std::optional<Body> excluded;
    std::optional<Vec3> hit;
  };
  // max_distance counts in lengths of direction, so a length-2 direction with 2.6 reaches 5.2 m
  // and meets the floor top 5 m down. A hit at exactly the maximum does not count, an origin
  // inside the floor comes back as the hit, and a zero direction from outside hits nothing.
  const std::vector<Row> rows{
      {"down onto the floor", {0, 5, 0}, {0, -1, 0}, 10, std::nullopt, Vec3{0, 0, 0}},
      {"distances count in directions", {0, 5, 0}, {0, -2, 0}, 2.6F, std::nullopt, Vec3{0, 0, 0}},
      {"a hit exactly at the maximum is none", {0, 5, 0}, {0, -1, 0}, 5, std::nullopt, std::nullopt},
      {"starting inside returns the origin", {0, -0.5F, 0}, {1, 0, 0}, 10, std::nullopt, Vec3{0, -0.5F, 0}},
      {"excluded floor is passed", {0, 5, 0}, {0, -1, 0}, 100, floor, std::nullopt},
      {"a passenger is still hit", {6, 1, 0}, {-1, 0, 0}, 10, std::nullopt, Vec3{3.4F, 1, 0}},
      {"a moving object is hit", {-6, 1, 0}, {1, 0, 0}, 10, std::nullopt, Vec3{-3.5F, 1, 0}},
      {"upwards misses", {0, 5, 0}, {0, 1, 0}, 100, std::nullopt, std::nullopt},
      {"a still ray outside hits nothing", {0, 5, 0}, {0, 0, 0}, 10, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto hit = world.raycast(row.origin, row.direction, row.max_distance, row.excluded);
    // A missing or extra hit stops the row before the coordinates are read.
    ASSERT_EQ(hit.has_value(), row.hit.has_value());
    if (hit) {
      EXPECT_NEAR(hit->x, row.hit->x, 1e-5F);
      EXPECT_NEAR(hit->y, row.hit->y, 1e-5F);
      EXPECT_NEAR(hit->z, row.hit->z, 1e-5F);
    }
  }
  (void)platform;
}

TEST(PhysicsWorld, WriteTransformsCopiesPosesAndKeepsScale) {
  PhysicsWorld physics;
  vexa_core::world::World world;
  // The physics box and the world entity are made separately. The Body is stored on the entity,
  // and the checks below rely on write_transforms finding the pose through it.
  const Body crate = *physics.add_dynamic_box(box_transform({0, 3, 0}, {1, 1, 1}));
  const auto spawned = world.spawn_primitive(Transform{{0, 3, 0}, {}, {1, 2, 3}}, {}, {});
  world.entities.insert(spawned.entity, crate);
  for (int tick = 0; tick < 10; ++tick) physics.step();
  physics.write_transforms(world);
  const auto* transform = world.entities.get<Transform>(spawned.entity);
  EXPECT_EQ(transform->translation, physics.pose(crate)->translation);
  EXPECT_LT(transform->translation.y, 3.0F);
  // The translation comes from the fallen physics body, while the entity's scale {1, 2, 3} is kept
  // even though the physics box is 1 m on each side.
  EXPECT_EQ(transform->scale, (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace vexa_physics
