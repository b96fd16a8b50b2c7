// Queries of the entity-component store against a plain array of structs doing
// the same work, the baseline a store has to stay close to. Figures are per
// entity visited; compare them within one run.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "vexa_core/ecs/store.hpp"
#include "vexa_core/world/transform.hpp"

namespace {

using vexa_core::Vec3;
using vexa_core::ecs::Entity;
using vexa_core::ecs::Store;
using vexa_core::ecs::without;
using vexa_core::world::Transform;

struct Velocity {
  Vec3 value{1.0F, 0.0F, 0.5F};
};
struct Hidden {};
struct Rare {
  int hits = 0;
};

constexpr float dt = 1.0F / 60.0F;

std::int64_t entity_count(std::int64_t wanted) { return vexa_bench::smoke_run() ? wanted / 10 : wanted; }

void move(Transform& transform, const Velocity& velocity) {
  transform.translation.x += velocity.value.x * dt;
  transform.translation.y += velocity.value.y * dt;
  transform.translation.z += velocity.value.z * dt;
}

// Every tenth entity hidden, every tenth (offset by 5) rare; despawned and
// respawned a third of them so that pools hold holes and reused slots.
Store make_store(std::int64_t count, std::vector<Entity>* handles = nullptr) {
  Store store;
  std::vector<Entity> all;
  for (std::int64_t i = 0; i < count; ++i) all.push_back(store.spawn(Transform{}, Velocity{}));
  for (std::int64_t i = 0; i < count; i += 3) store.despawn(all[static_cast<std::size_t>(i)]);
  for (std::int64_t i = 0; i < count; i += 3) all[static_cast<std::size_t>(i)] = store.spawn(Transform{}, Velocity{});
  for (std::int64_t i = 0; i < count; ++i) {
    if (i % 10 == 0) store.insert(all[static_cast<std::size_t>(i)], Hidden{});
    if (i % 10 == 5) store.insert(all[static_cast<std::size_t>(i)], Rare{});
  }
  if (handles) *handles = std::move(all);
  return store;
}

void BM_Baseline_ArrayOfStructs(benchmark::State& state) {
  struct Row {
    Transform transform;
    Velocity velocity;
  };
  std::vector<Row> rows(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (Row& row : rows) move(row.transform, row.velocity);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The entities a query visits, counted once outside the timed loop: items are
// per entity visited, so queries that skip most entities are not flattered.
template <class... Components, class... Filters>
std::int64_t visited_by(Store& store, Filters... filters) {
  std::int64_t visited = 0;
  store.each<Components...>(filters..., [&](Entity, Components&...) { ++visited; });
  return visited;
}

void BM_Store_QueryTwo(benchmark::State& state) {
  Store store = make_store(state.range(0));
  const std::int64_t visited = visited_by<Transform, Velocity>(store);
  for (auto _ : state) {
    store.each<Transform, Velocity>([](Entity, Transform& t, const Velocity& v) { move(t, v); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * visited);
}

void BM_Store_QueryWithout(benchmark::State& state) {
  Store store = make_store(state.range(0));
  const std::int64_t visited = visited_by<Transform, Velocity>(store, without<Hidden>);
  for (auto _ : state) {
    store.each<Transform, Velocity>(without<Hidden>, [](Entity, Transform& t, const Velocity& v) { move(t, v); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * visited);
}

// Walks only the rare pool: cost follows the rare count, not the entity count.
void BM_Store_QueryRare(benchmark::State& state) {
  Store store = make_store(state.range(0));
  const std::int64_t visited = visited_by<Transform, Rare>(store);
  for (auto _ : state) {
    store.each<Transform, Rare>([](Entity, Transform& t, Rare& r) { r.hits += t.translation.x > -1.0F ? 1 : 0; });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * visited);
}

void BM_Store_GetByHandle(benchmark::State& state) {
  std::vector<Entity> handles;
  Store store = make_store(state.range(0), &handles);
  std::mt19937 random(7);
  std::shuffle(handles.begin(), handles.end(), random);
  for (auto _ : state) {
    float sum = 0.0F;
    for (const Entity entity : handles) sum += store.get<Transform>(entity)->translation.x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Store_SpawnDespawnChurn(benchmark::State& state) {
  std::vector<Entity> handles;
  Store store = make_store(state.range(0), &handles);
  std::size_t next = 0;
  for (auto _ : state) {
    Entity& slot = handles[next];
    store.despawn(slot);
    slot = store.spawn(Transform{}, Velocity{});
    next = (next + 1) % handles.size();
  }
  state.SetItemsProcessed(state.iterations());
}

const std::int64_t entities = entity_count(10000);

BENCHMARK(BM_Baseline_ArrayOfStructs)->Arg(entities);
BENCHMARK(BM_Store_QueryTwo)->Arg(entities);
BENCHMARK(BM_Store_QueryWithout)->Arg(entities);
BENCHMARK(BM_Store_QueryRare)->Arg(entities);
BENCHMARK(BM_Store_GetByHandle)->Arg(entities);
BENCHMARK(BM_Store_SpawnDespawnChurn)->Arg(entities);

}  // namespace
