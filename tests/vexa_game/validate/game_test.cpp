// The world operations of a validated game.

#include <gtest/gtest.h>

#include "load_helpers.hpp"

namespace vexa_game::validate {
namespace {

using vexa_core::Vec3;

// One template, two arenas and one slot. The slot places "поле" at x = 100, turned 90°; there
// "ящик" is dynamic and "пол" has no body. "свой" has its own world and gives its objects explicit
// ids, with two of them 70 m away along x and z.
const std::string arenas = R"("templates": {"t": {"body": "trigger"}}, "arenas": {
  "поле": {"bounds": {"points": [[-10, -10], [10, -10], [10, 10], [-10, 10]], "height": 5, "base": -1},
           "objects": [{"name": "ящик", "position": [1, 0, 0], "body": "dynamic"}, {"name": "пол", "position": [0, -1, 0], "size": [20, 1, 20]}],
           "spawn_points": [[1, 2, 3]], "spawn": [{"template": "t", "count": 2, "area": [[0, 0, 0], [2, 1, 4]]}]},
  "свой": {"own_world": true, "objects": [
           {"id": 10, "name": "скала", "position": [0, 0, 0], "size": [3, 3, 3]},
           {"id": 11, "position": [70, 0, 0]},
           {"id": 12, "position": [0, 0, 70]}]}}, "slots": [{"arena": "поле", "at": [100, 0, 0], "yaw": 90}])";

// The lobby (nullopt) holds only the arenas placed by slots, here the one copy of "поле".
TEST(GameWorlds, LobbyWorld) {
  const Game game = testing::loaded_with(arenas);
  const auto copies = game.world_instances(std::nullopt);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], game.instances[0]);

  const auto objects = game.instance_objects(copies[0]);
  ASSERT_EQ(objects.size(), 1u);
  // Instance names take the prefix "arena#index/". The first live object of the copy gets the id
  // 1'048'576, so the copy's ids do not collide with lobby ids such as 1 or 3.
  EXPECT_EQ(objects[0].name, "поле#0/ящик");
  EXPECT_EQ(objects[0].id.value, 1'048'576u);
  // A yaw of 90° turns the local x = 1 into z = -1, so the box ends up near (100, 0, -1).
  EXPECT_NEAR(objects[0].placement.translation.z, -1.0F, 1e-4F);

  const auto points = game.instance_spawn_points(copies[0]);
  ASSERT_EQ(points.size(), 1u);
  // The spawn point (1, 2, 3) turned 90° about y becomes (3, 2, -1), then moves by 100 in x to
  // give (103, 2, -1).
  EXPECT_NEAR(points[0].x, 103.0F, 1e-4F);
  EXPECT_NEAR(points[0].z, -1.0F, 1e-4F);
  const auto spawns = game.instance_spawns(copies[0]);
  ASSERT_EQ(spawns.size(), 1u);
  // The area corners (0, 0, 0) and (2, 1, 4) turn into (0, 0, 0) and (4, 1, -2), then are
  // re-sorted per axis, so area[0] holds the least z, -2.
  EXPECT_NEAR(spawns[0].area[0].z, -2.0F, 1e-4F);
  const auto bounds = game.instance_bounds(copies[0]);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->base, -1.0F);
  // The ±10 m polygon moves with the slot, so it contains the slot's point and no longer the
  // origin.
  EXPECT_TRUE(bounds->contains({100, 0, 0}));
  EXPECT_FALSE(bounds->contains({0, 0, 0}));

  // The lobby world's landscape is the game's own, shared.
  const WorldLandscape lobby = game.world_landscape(std::nullopt);
  EXPECT_EQ(lobby.landscape.get(), game.landscape.get());
  EXPECT_EQ(lobby.far.get(), game.far.get());
  EXPECT_EQ(lobby.coarse.get(), game.coarse.get());
  // The bodiless "пол" is not a live object, but it still enters the shared landscape under its
  // prefixed name.
  EXPECT_TRUE(game.landscape->id_of("поле#0/пол").has_value());
}

TEST(GameWorlds, OwnWorldAndUnknownNames) {
  const Game game = testing::loaded_with(arenas);
  // An own-world arena gives one copy at the identity transform, with the prefix "свой#0/".
  const auto own = game.world_instances("свой");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].prefix, "свой#0/");
  EXPECT_EQ(own[0].placement, vexa_core::world::Transform{});

  const WorldLandscape world = game.world_landscape("свой");
  EXPECT_NE(world.landscape.get(), game.landscape.get());
  // The own world builds a separate landscape holding all three of its objects.
  EXPECT_EQ(world.landscape->object_count(), 3u);
  const auto rock = world.landscape->id_of("свой#0/скала");
  ASSERT_TRUE(rock.has_value());
  EXPECT_EQ(rock->value, 10u + 1'048'576u);
  // Object 11 has no name, so name_of finds nothing even though its id is present, as the next
  // line shows for object 12.
  EXPECT_FALSE(world.landscape->name_of(vexa_core::world::NetId{11 + 1'048'576}).has_value());
  EXPECT_TRUE(world.landscape->contains(vexa_core::world::NetId{12 + 1'048'576}));
  EXPECT_EQ(world.coarse->size(), 1u);  // all three lie in the 128 m cell (0, 0)

  // An unknown arena name still yields one instance that carries the name. Every query on it is
  // empty, and its world landscape is empty rather than missing.
  const auto nowhere = game.world_instances("нет");
  ASSERT_EQ(nowhere.size(), 1u);
  EXPECT_EQ(nowhere[0].arena, "нет");
  EXPECT_TRUE(game.instance_objects(nowhere[0]).empty());
  EXPECT_TRUE(game.instance_spawn_points(nowhere[0]).empty());
  EXPECT_TRUE(game.instance_spawns(nowhere[0]).empty());
  EXPECT_FALSE(game.instance_bounds(nowhere[0]).has_value());
  const WorldLandscape empty = game.world_landscape("нет");
  EXPECT_EQ(empty.landscape->object_count(), 0u);
  EXPECT_TRUE(empty.coarse->empty());
  EXPECT_EQ(empty.far->object_count(), 0u);

  // A game without slots has no lobby instances at all.
  EXPECT_TRUE(testing::loaded_with("").world_instances(std::nullopt).empty());
}

TEST(GameWorlds, RigsByName) {
  const Game game = testing::loaded_with("");
  // rig_named also finds built-in rigs and returns no value for a name that is neither built-in
  // nor custom.
  EXPECT_EQ(game.rig_named("horse"), vexa_core::character::Rig::builtin("horse"));
  EXPECT_FALSE(game.rig_named("dragon").has_value());
}

// Copying a Game shares its landscape handles instead of rebuilding them: the same pointers, and a
// use count exactly one higher.
TEST(GameWorlds, CopiesShareTheLandscapeHandles) {
  const Game game = testing::loaded_with(arenas);
  const long before = game.landscape.use_count();
  const Game copy = game;  // NOLINT: the copy is the point
  EXPECT_EQ(copy.landscape.get(), game.landscape.get());
  EXPECT_EQ(copy.far.get(), game.far.get());
  EXPECT_EQ(copy.coarse.get(), game.coarse.get());
  EXPECT_EQ(game.landscape.use_count(), before + 1);
  EXPECT_EQ(copy.arenas, game.arenas);
}

}  // namespace
}  // namespace vexa_game::validate
