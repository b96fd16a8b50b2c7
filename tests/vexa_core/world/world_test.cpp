/*
 * Exercises how World hands out ids and spawns entities. spawn_primitive takes its id from next_id
 * and advances it. spawn_primitive_with_id keeps the given id and moves next_id to one past it
 * only when that is above the counter; the largest id leaves the counter where it was. Each spawn
 * creates an entity in entities carrying NetId, Transform, Primitive and ObjectKind.
 */
#include "vexa_core/world/world.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vexa_core::world {
namespace {

constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();

TEST(World, AutomaticAndExplicitIdentifiers) {
  World world;
  // A fresh world starts counting at 0.
  EXPECT_EQ(world.spawn_primitive({}, {}, ObjectKind::object()).id, NetId{0});
  EXPECT_EQ(world.spawn_primitive({}, {}, ObjectKind::object()).id, NetId{1});
  EXPECT_EQ(world.spawn_primitive_with_id(NetId{100}, {}, {}, ObjectKind::object()).id, NetId{100});
  // The explicit id 100 lifts the counter to 101. The later, lower id 5 does not pull it back.
  EXPECT_EQ(world.next_id, NetId{101});
  world.spawn_primitive_with_id(NetId{5}, {}, {}, ObjectKind::object());
  EXPECT_EQ(world.next_id, NetId{101});
  EXPECT_EQ(world.spawn_primitive({}, {}, ObjectKind::object()).id, NetId{101});
  EXPECT_EQ(world.entities.size(), 5U);
}

TEST(World, LargestExplicitIdLeavesTheCounter) {
  World world;
  world.next_id = NetId{7};
  // One past the largest value would wrap to 0, yet the counter is left at 7.
  world.spawn_primitive_with_id(NetId{largest}, {}, {}, ObjectKind::object());
  EXPECT_EQ(world.next_id, NetId{7});
}

TEST(World, CounterStopsAtTheLargestValue) {
  World world;
  world.next_id = NetId{largest};
  // At the top the counter does not advance, so two spawns in a row both get the largest id.
  EXPECT_EQ(world.spawn_primitive({}, {}, ObjectKind::object()).id, NetId{largest});
  EXPECT_EQ(world.spawn_primitive({}, {}, ObjectKind::object()).id, NetId{largest});
  EXPECT_EQ(world.next_id, NetId{largest});
}

TEST(World, SpawnedEntitiesCarryTheirFourComponents) {
  World world;
  const Transform placed{{1, 2, 3}, {}, {2, 2, 2}};
  Primitive ball;
  ball.shape = Shape::Sphere;
  ball.color = {0.2F, 0.4F, 0.6F};
  const auto spawned = world.spawn_primitive(placed, ball, ObjectKind::character(PlayerId{4}));

  ASSERT_NE(world.entities.get<NetId>(spawned.entity), nullptr);
  EXPECT_EQ(*world.entities.get<NetId>(spawned.entity), spawned.id);
  EXPECT_EQ(*world.entities.get<Transform>(spawned.entity), placed);
  EXPECT_EQ(*world.entities.get<Primitive>(spawned.entity), ball);
  EXPECT_EQ(world.entities.get<ObjectKind>(spawned.entity)->character_of(), PlayerId{4});

  int characters = 0;
  // Visits every entity that holds both components. Only one was spawned, so each visited id must
  // match it.
  world.entities.each<NetId, ObjectKind>([&](ecs::Entity, const NetId& id, const ObjectKind& kind) {
    EXPECT_EQ(id, spawned.id);
    characters += kind.character_of().has_value() ? 1 : 0;
  });
  EXPECT_EQ(characters, 1);
}

}  // namespace
}  // namespace vexa_core::world
