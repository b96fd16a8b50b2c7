// The landscape index: cells of points, insertion with look-ups by id and name,
// the cover lists and `around`, whole-chunk replacement and removal, and chunks
// of any size as a game server may send them.

#include "vexa_game/landscape/landscape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vexa_game::landscape {
namespace {

using vexa_core::Vec3;
using vexa_core::world::NetId;

constexpr std::int32_t MAX_CELL = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MIN_CELL = std::numeric_limits<std::int32_t>::min();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

LandscapeObject object(std::uint32_t id, Vec3 position, Vec3 size = {1, 1, 1}) {
  LandscapeObject made;
  made.id = NetId{id};
  made.position = position;
  made.size = size;
  return made;
}

using Keys = std::vector<ChunkKey>;

Keys covered_keys(const Landscape& landscape, ChunkKey cell) {
  const auto keys = landscape.covered(cell);
  return {keys.begin(), keys.end()};
}

// Every cell within `radius` of `centre` that has a cover list entry.
int covered_cells_near(const Landscape& landscape, ChunkKey centre, int radius) {
  int count = 0;
  for (int dx = -radius; dx <= radius; ++dx) {
    for (int dz = -radius; dz <= radius; ++dz) {
      if (!landscape.covered({centre.cx + dx, centre.cz + dz}).empty()) ++count;
    }
  }
  return count;
}

TEST(LandscapeCell, FloorOfPositionOver64Saturated) {
  struct Case {
    const char* name;
    Vec3 position;
    ChunkKey cell;
  };
  const Case cases[] = {
      {"just below a border", {63.9F, 0, -0.1F}, {0, -1}},
      {"negative zero and a border", {-0.0F, 0, 64}, {0, 1}},
      {"height ignored", {-64, 1e9F, -64.5F}, {-1, -2}},
      {"NaN", {NOT_A_NUMBER, 0, NOT_A_NUMBER}, {0, 0}},
      {"beyond the range", {1e30F, 0, -1e30F}, {MAX_CELL, MIN_CELL}},
      {"infinities",
       {std::numeric_limits<float>::infinity(), 0, -std::numeric_limits<float>::infinity()},
       {MAX_CELL, MIN_CELL}},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_of(c.position), c.cell) << c.name;
}

TEST(LandscapeInsert, FilesObjectsByCellWithLookUps) {
  Landscape landscape;
  landscape.insert("камень", object(7, {10, 1, 10}, {2, 2, 1}));
  landscape.insert(std::nullopt, object(8, {20, 0, 30}));
  landscape.insert("", object(9, {-10, 0, 5}));

  const Chunk* home = landscape.chunk({0, 0});
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->key, (ChunkKey{0, 0}));
  ASSERT_EQ(home->objects.size(), 2U);
  EXPECT_EQ(home->objects[0].id, NetId{7});
  EXPECT_EQ(home->objects[1].id, NetId{8});
  ASSERT_EQ(home->names.size(), 1U);
  EXPECT_EQ(home->names[0], (std::pair<NetId, std::string>{NetId{7}, "камень"}));
  // The box around the reach spheres: object 7 reaches 1.5 m, object 8 √0.75 m.
  const float small = 0.5F * std::sqrt(3.0F);
  EXPECT_EQ(home->min, (Vec3{8.5F, -small, 8.5F}));
  EXPECT_EQ(home->max, (Vec3{20 + small, 2.5F, 30 + small}));

  EXPECT_EQ(landscape.chunk_count(), 2U);
  EXPECT_EQ(landscape.object_count(), 3U);
  ASSERT_NE(landscape.get(NetId{8}), nullptr);
  EXPECT_EQ(landscape.get(NetId{8})->position, (Vec3{20, 0, 30}));
  EXPECT_EQ(landscape.get(NetId{5}), nullptr);
  EXPECT_TRUE(landscape.contains(NetId{9}));
  EXPECT_FALSE(landscape.contains(NetId{5}));
  EXPECT_EQ(landscape.id_of("камень"), NetId{7});
  EXPECT_EQ(landscape.id_of(""), NetId{9});  // an empty name is still a name
  EXPECT_EQ(landscape.id_of("нет"), std::nullopt);
  EXPECT_EQ(landscape.name_of(NetId{7}), "камень");
  EXPECT_EQ(landscape.name_of(NetId{8}), std::nullopt);
  EXPECT_EQ(landscape.chunk({1, 1}), nullptr);
}

TEST(LandscapeInsert, RepeatedIdIsHeldTwiceAndTheLaterWinsLookUps) {
  Landscape landscape;
  landscape.insert("первый", object(3, {1, 0, 1}));
  landscape.insert("второй", object(3, {100, 0, 1}));
  EXPECT_EQ(landscape.object_count(), 2U);
  ASSERT_NE(landscape.get(NetId{3}), nullptr);
  EXPECT_EQ(landscape.get(NetId{3})->position.x, 100);
  EXPECT_EQ(landscape.name_of(NetId{3}), "второй");
  EXPECT_EQ(landscape.id_of("первый"), NetId{3});  // a replaced name keeps its id
}

TEST(LandscapeCover, ListsChunksWhoseObjectsReachIntoOtherCells) {
  Landscape landscape;
  landscape.insert(std::nullopt, object(1, {10, 0, 10}));
  EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 2), 0);

  // Reach √(400 + 4 + 400) / 2 ≈ 14.2 m from (60, 10): cells x 0..1, z −1..0.
  landscape.insert(std::nullopt, object(2, {60, 0, 10}, {20, 2, 20}));
  landscape.insert(std::nullopt, object(3, {61, 0, 10}, {20, 2, 20}));  // same cells: the key is listed once
  for (const ChunkKey cell : {ChunkKey{1, 0}, ChunkKey{1, -1}, ChunkKey{0, -1}}) {
    EXPECT_EQ(covered_keys(landscape, cell), (Keys{{0, 0}})) << cell.cx << "," << cell.cz;
  }
  EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 2), 3);
  EXPECT_EQ(landscape.around({2, 0}, 1), (Keys{{0, 0}}));
}

TEST(LandscapeAround, ChunksInTheSquareAndThoseReachingInSortedOnce) {
  Landscape empty;
  EXPECT_EQ(empty.around({0, 0}, 0), Keys{});
  EXPECT_EQ(empty.around({0, 0}, 5), Keys{});

  Landscape landscape;
  landscape.insert(std::nullopt, object(1, {-100, 0, 0}));               // (-2, 0)
  landscape.insert(std::nullopt, object(2, {70, 0, 70}));                // (1, 1)
  landscape.insert(std::nullopt, object(3, {10, 0, 10}));                // (0, 0)
  landscape.insert(std::nullopt, object(4, {200, 0, 10}, {60, 1, 60}));  // (3, 0), reaching into (2, 0)
  EXPECT_EQ(landscape.around({0, 0}, -1), Keys{});
  EXPECT_EQ(landscape.around({0, 0}, 0), (Keys{{0, 0}}));
  EXPECT_EQ(landscape.around({0, 0}, 1), (Keys{{0, 0}, {1, 1}}));
  EXPECT_EQ(landscape.around({0, 0}, 2), (Keys{{-2, 0}, {0, 0}, {1, 1}, {3, 0}}));
  EXPECT_EQ(landscape.around({5, 0}, 2), (Keys{{3, 0}}));
  EXPECT_EQ(landscape.around({0, 0}, 1000), (Keys{{-2, 0}, {0, 0}, {1, 1}, {3, 0}}));

  // Into a reused buffer: its old contents are replaced.
  Keys buffer{{9, 9}, {8, 8}};
  landscape.around({0, 0}, 1, buffer);
  EXPECT_EQ(buffer, (Keys{{0, 0}, {1, 1}}));
  landscape.around({0, 0}, -1, buffer);
  EXPECT_EQ(buffer, Keys{});
}

TEST(LandscapeRemoveChunk, TakesTheChunkAndEveryEntryPointingIntoIt) {
  Landscape landscape;
  landscape.insert("скала", object(1, {60, 0, 10}, {20, 2, 20}));
  landscape.insert("куст", object(2, {5, 0, 5}));
  landscape.insert("дерево", object(3, {100, 0, 5}));
  const Chunk before = *landscape.chunk({0, 0});

  EXPECT_EQ(landscape.remove_chunk({4, 4}), std::nullopt);
  const std::optional<Chunk> removed = landscape.remove_chunk({0, 0});
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, before);

  EXPECT_EQ(landscape.chunk({0, 0}), nullptr);
  EXPECT_EQ(landscape.object_count(), 1U);
  for (const std::uint32_t id : {1U, 2U}) {
    EXPECT_EQ(landscape.get(NetId{id}), nullptr) << id;
    EXPECT_FALSE(landscape.contains(NetId{id})) << id;
    EXPECT_EQ(landscape.name_of(NetId{id}), std::nullopt) << id;
  }
  EXPECT_EQ(landscape.id_of("скала"), std::nullopt);
  EXPECT_EQ(landscape.id_of("куст"), std::nullopt);
  EXPECT_EQ(landscape.id_of("дерево"), NetId{3});
  EXPECT_EQ(covered_keys(landscape, {1, 0}), Keys{});
  EXPECT_EQ(landscape.around({2, 0}, 1), (Keys{{1, 0}}));
}

TEST(LandscapeRemoveChunk, KeepsAnIdThatAnotherLoadedChunkHolds) {
  const auto chunk_with = [](ChunkKey key, std::uint32_t id, const char* name) {
    Chunk chunk;
    chunk.key = key;
    chunk.objects = {object(id, {key.cx * 64.0F + 1, 0, key.cz * 64.0F + 1})};
    chunk.names = {{NetId{id}, name}};
    return chunk;
  };

  Landscape landscape;
  landscape.insert_chunk(chunk_with({0, 0}, 7, "ворота"));
  landscape.insert_chunk(chunk_with({1, 0}, 7, "ворота"));
  landscape.remove_chunk({0, 0});
  ASSERT_NE(landscape.get(NetId{7}), nullptr);
  EXPECT_EQ(landscape.get(NetId{7})->position.x, 65);
  EXPECT_EQ(landscape.id_of("ворота"), NetId{7});
  EXPECT_EQ(landscape.name_of(NetId{7}), "ворота");
  landscape.remove_chunk({1, 0});
  EXPECT_FALSE(landscape.contains(NetId{7}));
  EXPECT_EQ(landscape.id_of("ворота"), std::nullopt);
  EXPECT_EQ(landscape.name_of(NetId{7}), std::nullopt);

  // The id renamed by the later chunk: its old name goes with the removed chunk.
  landscape.insert_chunk(chunk_with({0, 0}, 8, "старое"));
  landscape.insert_chunk(chunk_with({1, 0}, 8, "новое"));
  landscape.remove_chunk({0, 0});
  EXPECT_EQ(landscape.id_of("старое"), std::nullopt);
  EXPECT_EQ(landscape.id_of("новое"), NetId{8});
  EXPECT_EQ(landscape.name_of(NetId{8}), "новое");
  EXPECT_EQ(landscape.get(NetId{8})->position.x, 65);

  // The name taken over by another id: the removed chunk's id loses it alone.
  landscape.insert_chunk(chunk_with({2, 0}, 9, "новое"));
  landscape.remove_chunk({2, 0});
  EXPECT_EQ(landscape.id_of("новое"), std::nullopt);  // pointed at 9, which is gone
  EXPECT_EQ(landscape.name_of(NetId{8}), "новое");
  landscape.insert_chunk(chunk_with({2, 0}, 9, "новое"));
  landscape.remove_chunk({1, 0});
  EXPECT_EQ(landscape.id_of("новое"), NetId{9});
  EXPECT_EQ(landscape.name_of(NetId{9}), "новое");
  EXPECT_EQ(landscape.name_of(NetId{8}), std::nullopt);
}

TEST(LandscapeInsertChunk, ReplacesTheChunkAtItsKeyCompletely) {
  Landscape landscape;
  landscape.insert("старый", object(1, {60, 0, 10}, {20, 2, 20}));
  landscape.insert(std::nullopt, object(2, {30, 0, 30}));

  Chunk fresh;
  fresh.key = {0, 0};
  fresh.objects = {object(2, {40, 0, 40}), object(3, {63, 0, 63}, {4, 4, 4})};
  fresh.names = {{NetId{3}, "новый"}};
  fresh.min = {-1, -2, -3};  // kept as received
  fresh.max = {1, 2, 3};
  landscape.insert_chunk(fresh);

  EXPECT_EQ(*landscape.chunk({0, 0}), fresh);
  EXPECT_EQ(landscape.object_count(), 2U);
  EXPECT_FALSE(landscape.contains(NetId{1}));
  EXPECT_EQ(landscape.id_of("старый"), std::nullopt);
  EXPECT_EQ(landscape.get(NetId{2})->position, (Vec3{40, 0, 40}));
  EXPECT_EQ(landscape.get(NetId{3})->position, (Vec3{63, 0, 63}));
  EXPECT_EQ(landscape.id_of("новый"), NetId{3});
  EXPECT_EQ(landscape.name_of(NetId{3}), "новый");
  // Object 3 (reach √12 ≈ 3.5 m at the corner) reaches (1, 0), (0, 1) and (1, 1).
  for (const ChunkKey cell : {ChunkKey{1, 0}, ChunkKey{0, 1}, ChunkKey{1, 1}}) {
    EXPECT_EQ(covered_keys(landscape, cell), (Keys{{0, 0}})) << cell.cx << "," << cell.cz;
  }
  EXPECT_EQ(covered_keys(landscape, {1, -1}), Keys{});  // only the old object reached there
}

// A streaming copy loads and drops chunks around negative and positive cells
// for a long while; after every change `around`, `chunk` and the cover lists
// answer as a plain scan of the loaded chunks does.
TEST(LandscapeStreaming, ChurnAnswersAsAScanOfTheLoadedChunks) {
  struct Loaded {
    ChunkKey key;
    int reach_cells;  // the object sits in the cell's middle and reaches this many cells
  };
  std::vector<Loaded> loaded;
  Landscape landscape;
  std::uint32_t seed = 7;
  const auto next = [&](int below) {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  std::uint32_t id = 0;
  for (int step = 0; step < 600; ++step) {
    const ChunkKey key{next(13) - 6, next(13) - 6};
    const auto held = std::ranges::find(loaded, key, &Loaded::key);
    if (held != loaded.end() && next(2) == 0) {
      ASSERT_TRUE(landscape.remove_chunk(key).has_value()) << step;
      loaded.erase(held);
    } else {
      const int reach_cells = next(3);
      Chunk chunk;
      chunk.key = key;
      // Half the diagonal of the size is the reach.
      const float reach = 64.0F * static_cast<float>(reach_cells) + 1.0F;
      const float side = reach_cells == 0 ? 1.0F : 2.0F * reach / std::sqrt(3.0F);
      chunk.objects = {object(++id, {key.cx * 64.0F + 32, 0, key.cz * 64.0F + 32}, {side, side, side})};
      landscape.insert_chunk(chunk);
      if (held != loaded.end()) loaded.erase(held);
      loaded.push_back({key, reach_cells});
    }
    const ChunkKey centre{next(15) - 7, next(15) - 7};
    const int radius = next(4);
    Keys expected;
    for (const Loaded& chunk : loaded) {
      // From the middle of its cell, 64 m × n + 1 m reach n cells each way.
      const int reach = radius + chunk.reach_cells;
      if (std::abs(chunk.key.cx - centre.cx) <= reach && std::abs(chunk.key.cz - centre.cz) <= reach) {
        expected.push_back(chunk.key);
      }
    }
    std::ranges::sort(expected);
    ASSERT_EQ(landscape.around(centre, radius), expected) << "step " << step;
    ASSERT_EQ(landscape.chunk_count(), loaded.size()) << step;
    for (const Loaded& chunk : loaded) ASSERT_NE(landscape.chunk(chunk.key), nullptr) << step;
  }
  for (const Loaded& chunk : loaded) landscape.remove_chunk(chunk.key);
  EXPECT_EQ(landscape.around({0, 0}, 20), Keys{});
  EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 12), 0);
}

// A game server can send any sizes and positions: reach counts for the cover
// lists only up to the bound, loops run in 64 bits at the edges of the cell
// range, and nothing grows or takes time beyond a small bound per object.
TEST(LandscapeHostileChunk, ReachIsBoundedAndEdgeCellsEndTheirLoops) {
  struct Case {
    const char* name;
    Vec3 size;
    int covered_cells;  // around (0, 0), an object at (32, 0, 32)
  };
  const float huge = 3e38F;
  const Case cases[] = {
      {"reach at the bound: 9 × 9 cells less its own", {2 * max_cover_reach, 0, 0}, 80},
      {"reach beyond the bound", {2 * max_cover_reach + 2, 0, 0}, 0},
      {"reach overflowing to infinity", {huge, huge, huge}, 0},
      {"infinite size", {std::numeric_limits<float>::infinity(), 1, 1}, 0},
      {"NaN size", {NOT_A_NUMBER, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    Landscape landscape;
    Chunk chunk;
    chunk.objects = {object(1, {32, 0, 32}, c.size)};
    landscape.insert_chunk(chunk);
    EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 12), c.covered_cells) << c.name;
    EXPECT_EQ(landscape.around({0, 0}, 3), (Keys{{0, 0}})) << c.name;
    landscape.remove_chunk({0, 0});
    EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 12), 0) << c.name;
    EXPECT_EQ(landscape.object_count(), 0U) << c.name;
  }

  // Chunks at both ends of the cell range, with objects reaching to the edge;
  // enough chunks elsewhere that `around` walks its square rather than the maps.
  Landscape edges;
  for (int i = 0; i < 30; ++i) edges.insert(std::nullopt, object(100 + i, {64.0F * i + 1, 0, 1}));
  for (const ChunkKey key :
       {ChunkKey{MAX_CELL, MAX_CELL}, ChunkKey{MIN_CELL, MIN_CELL}, ChunkKey{MAX_CELL, MIN_CELL}}) {
    Chunk chunk;
    chunk.key = key;
    const float x = key.cx > 0 ? 1e12F : -1e12F;
    const float z = key.cz > 0 ? 1e12F : -1e12F;
    chunk.objects = {object(2, {x, 0, z}, {100, 100, 100})};
    edges.insert_chunk(chunk);
    EXPECT_EQ(edges.around(key, 2), (Keys{key}));
  }
  // The square of the largest radius reaches −2147483647, one short of the lowest cell.
  EXPECT_EQ(edges.around({0, 0}, MAX_CELL).size(), 31U);
  EXPECT_EQ(edges.remove_chunk({MAX_CELL, MAX_CELL})->key, (ChunkKey{MAX_CELL, MAX_CELL}));
  EXPECT_EQ(edges.remove_chunk({MIN_CELL, MIN_CELL})->key, (ChunkKey{MIN_CELL, MIN_CELL}));
}

TEST(LandscapeHostileChunk, ObjectsFarFromTheirChunkCannotSpreadCoverLists) {
  // Every object of this chunk lies in a different far cell; each would cover
  // 9 × 9 cells there. Only cells near the chunk's own may be listed.
  Chunk chunk;
  chunk.key = {0, 0};
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const float x = 64.0F * static_cast<float>(i % 200) * 10;
    const float z = 64.0F * static_cast<float>(i / 200) * 10;
    chunk.objects.push_back(object(i, {x + 32, 0, z + 32}, {2 * max_cover_reach, 0, 0}));
  }
  Landscape landscape;
  landscape.insert_chunk(chunk);
  EXPECT_EQ(landscape.object_count(), 20000U);
  EXPECT_TRUE(landscape.covered({640, 0}).empty());
  EXPECT_TRUE(landscape.covered({641, 10}).empty());
  EXPECT_EQ(covered_keys(landscape, {1, 1}), (Keys{{0, 0}}));  // the object at home still counts
  EXPECT_EQ(covered_cells_near(landscape, {0, 0}, 40), 80);

  // A radius spanning the whole cell range answers without walking it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(landscape.around({0, 0}, MAX_CELL), (Keys{{0, 0}}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace vexa_game::landscape
