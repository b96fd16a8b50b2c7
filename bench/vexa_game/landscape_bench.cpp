// The landscape at its largest: inserting 2,000,000 scenery objects (a 20 km
// square, one in sixteen named, one in a hundred reaching into neighbouring
// cells; in random order and grouped by cell) and 100,000 `around` queries of radius 2, the streaming question the
// simulation asks every tick. Baselines of the same run: inserting the same
// objects into an std::unordered_map by id, and 25 finds of chunk keys in an
// std::unordered_map per query (the cells of a radius-2 square), both with the
// landscape's own seeded hash.
// VEXA_BENCH_SMOKE=1 shrinks both counts a hundredfold.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexa_game/landscape/landscape.hpp"

namespace {

using vexa_game::landscape::ChunkKey;
using vexa_game::landscape::Landscape;
using vexa_game::landscape::LandscapeObject;

// Freed memory stays in the process, so that every iteration after the first
// reuses warm pages. The baseline's small nodes get that from the heap anyway;
// without it the landscape's large arrays would come fresh from the kernel on
// every iteration and the figures would measure page faults, not insertion.
const bool warm_heap = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  return true;
}();


std::size_t object_count() { return vexa_bench::smoke_run() ? 20'000 : 2'000'000; }
std::size_t query_count() { return vexa_bench::smoke_run() ? 1'000 : 100'000; }

constexpr float HALF_SIDE = 10'000.0F;

struct Scenery {
  std::vector<LandscapeObject> objects;
  std::vector<std::optional<std::string>> names;
  std::vector<ChunkKey> query_centres;
};

const Scenery& scenery() {
  static const Scenery made = [] {
    Scenery out;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> across(-HALF_SIDE, HALF_SIDE);
    std::uniform_real_distribution<float> small(0.5F, 4.0F);
    const std::size_t count = object_count();
    out.objects.reserve(count);
    out.names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      LandscapeObject object;
      object.id = vexa_core::world::NetId{static_cast<std::uint32_t>(i)};
      object.position = {across(random), small(random), across(random)};
      const float scale = i % 100 == 0 ? 12.0F : 1.0F;
      object.size = {small(random) * scale, small(random), small(random) * scale};
      out.objects.push_back(object);
      out.names.push_back(i % 16 == 0 ? std::optional<std::string>("камень " + std::to_string(i)) : std::nullopt);
    }
    std::uniform_int_distribution<std::int32_t> cell(-156, 155);
    for (std::size_t i = 0; i < query_count(); ++i) out.query_centres.push_back({cell(random), cell(random)});
    return out;
  }();
  return made;
}

Landscape build_landscape() {
  const Scenery& input = scenery();
  Landscape landscape;
  for (std::size_t i = 0; i < input.objects.size(); ++i) landscape.insert(input.names[i], input.objects[i]);
  return landscape;
}

// The same objects in the order of their cells, as a file laid out area by
// area gives them: each chunk's list stays in cache while it fills.
const Scenery& grouped_scenery() {
  static const Scenery made = [] {
    const Scenery& input = scenery();
    std::vector<std::size_t> order(input.objects.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, {},
                             [&](std::size_t i) { return vexa_game::landscape::cell_of(input.objects[i].position); });
    Scenery out;
    for (const std::size_t i : order) {
      out.objects.push_back(input.objects[i]);
      out.names.push_back(input.names[i]);
    }
    return out;
  }();
  return made;
}

// Heap bytes held by what `build` returns, per object.
template <class Build>
double heap_bytes_per_object(Build build) {
  const std::size_t before = mallinfo2().uordblks;
  const auto built = build();
  const std::size_t after = mallinfo2().uordblks;
  benchmark::DoNotOptimize(built);
  return static_cast<double>(after - before) / static_cast<double>(object_count());
}

void BM_LandscapeInsert(benchmark::State& state) {
  benchmark::DoNotOptimize(build_landscape());  // warms the heap
  for (auto _ : state) {
    Landscape landscape = build_landscape();
    benchmark::DoNotOptimize(landscape);
    state.PauseTiming();  // freeing is not part of inserting
    landscape = Landscape{};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * object_count()));
  state.counters["bytes_per_object"] = heap_bytes_per_object(build_landscape);
}
BENCHMARK(BM_LandscapeInsert)->Unit(benchmark::kMillisecond);

void BM_LandscapeInsertGrouped(benchmark::State& state) {
  const Scenery& input = grouped_scenery();
  benchmark::DoNotOptimize(build_landscape());  // warms the heap
  for (auto _ : state) {
    Landscape landscape;
    for (std::size_t i = 0; i < input.objects.size(); ++i) landscape.insert(input.names[i], input.objects[i]);
    benchmark::DoNotOptimize(landscape);
    state.PauseTiming();
    landscape = Landscape{};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * object_count()));
}
BENCHMARK(BM_LandscapeInsertGrouped)->Unit(benchmark::kMillisecond);

// The landscape's hash with a seed of its own: a hash map of outside keys needs one.
vexa_game::landscape::SeededHash seeded_hash() { return {std::random_device{}()}; }

using IdMap = std::unordered_map<vexa_core::world::NetId, LandscapeObject, vexa_game::landscape::SeededHash>;

IdMap build_id_map() {
  const Scenery& input = scenery();
  IdMap by_id(0, seeded_hash());
  for (const LandscapeObject& object : input.objects) by_id.insert_or_assign(object.id, object);
  return by_id;
}

// Baseline: the same objects stored by id in the standard hash map.
void BM_UnorderedMapInsertBaseline(benchmark::State& state) {
  benchmark::DoNotOptimize(build_id_map());  // warms the heap
  for (auto _ : state) {
    auto by_id = build_id_map();
    benchmark::DoNotOptimize(by_id);
    state.PauseTiming();
    by_id = IdMap(0, seeded_hash());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * object_count()));
  state.counters["bytes_per_object"] = heap_bytes_per_object(build_id_map);
}
BENCHMARK(BM_UnorderedMapInsertBaseline)->Unit(benchmark::kMillisecond);

void BM_LandscapeAround(benchmark::State& state) {
  const Landscape landscape = build_landscape();
  const std::vector<ChunkKey>& centres = scenery().query_centres;
  std::size_t found = 0;
  std::vector<ChunkKey> keys;  // reused, as the simulation's streaming does
  for (auto _ : state) {
    for (const ChunkKey centre : centres) {
      landscape.around(centre, 2, keys);
      found += keys.size();
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * centres.size()));
  state.counters["chunks_per_query"] =
      static_cast<double>(found) / static_cast<double>(state.iterations() * centres.size());
}
BENCHMARK(BM_LandscapeAround)->Unit(benchmark::kMillisecond);

// Baseline: the 25 cells of each query's square looked up in a standard hash
// map of the same chunk keys, with nothing collected.
void BM_UnorderedMapFind25Baseline(benchmark::State& state) {
  const Landscape landscape = build_landscape();
  std::unordered_map<ChunkKey, std::uint32_t, vexa_game::landscape::SeededHash> cells(0, seeded_hash());
  const auto pack = [](std::int64_t cx, std::int64_t cz) {
    return ChunkKey{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)};
  };
  for (const auto& chunk : landscape.chunks()) cells.emplace(chunk.key, 0);
  const std::vector<ChunkKey>& centres = scenery().query_centres;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const ChunkKey centre : centres) {
      for (std::int64_t dx = -2; dx <= 2; ++dx) {
        for (std::int64_t dz = -2; dz <= 2; ++dz) found += cells.count(pack(centre.cx + dx, centre.cz + dz));
      }
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * centres.size()));
}
BENCHMARK(BM_UnorderedMapFind25Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
