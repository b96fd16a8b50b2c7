/*
 * Tests the ECS Store. An entity is a handle made of an index and a generation. Components of any
 * type can be attached, read, replaced and removed per entity, and each<...> visits every live
 * entity that holds all the named types, skipping those that hold a type given by without<...>. A
 * despawned index is reused under a new generation so old handles miss the new occupant, and a
 * callback may remove components from, or despawn, the entity it is visiting. A random test
 * compares all of this against a plain map model.
 */
#include "vexa_core/ecs/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vexa_core::ecs {
namespace {

struct Position {
  float x = 0;
};
struct Velocity {
  float dx = 0;
};
// An empty tag type: only its presence matters, and the queries use it to exclude entities.
struct Hidden {};
struct Label {
  std::string text;
};

// Reduces handles to their indexes in a set, so query results can be compared whatever order they
// were visited in.
std::set<std::uint32_t> indexes_of(const std::vector<Entity>& entities) {
  std::set<std::uint32_t> result;
  for (const Entity& entity : entities) result.insert(entity.index);
  return result;
}

TEST(EcsStore, SpawnInsertGetRemove) {
  Store store;
  // spawn takes any number of components, including none.
  const Entity a = store.spawn(Position{1}, Label{"a"});
  const Entity b = store.spawn();
  EXPECT_TRUE(store.alive(a));
  EXPECT_EQ(store.size(), 2U);

  ASSERT_NE(store.get<Position>(a), nullptr);
  EXPECT_EQ(store.get<Position>(a)->x, 1);
  EXPECT_EQ(store.get<Label>(a)->text, "a");
  EXPECT_EQ(store.get<Velocity>(a), nullptr);  // type never stored
  EXPECT_EQ(store.get<Position>(b), nullptr);

  // insert returns a pointer to the stored component. A second insert of the same type overwrites
  // the first, so the Position count stays 2.
  ASSERT_NE(store.insert(b, Position{2}), nullptr);
  store.insert(b, Position{3});  // replaces
  EXPECT_EQ(store.get<Position>(b)->x, 3);
  EXPECT_EQ(store.count<Position>(), 2U);

  // remove reports whether it removed anything: true the first time, false afterwards, and false
  // for a type that was never stored.
  EXPECT_TRUE(store.remove<Position>(a));
  EXPECT_FALSE(store.remove<Position>(a));
  EXPECT_FALSE(store.remove<Velocity>(a));
  EXPECT_FALSE(store.has<Position>(a));
  EXPECT_EQ(store.get<Position>(b)->x, 3);  // survived the swap that filled a's hole
  EXPECT_EQ(store.get<Label>(a)->text, "a");
}

TEST(EcsStore, StaleHandlesAfterDespawnAndReuse) {
  Store store;
  const Entity old = store.spawn(Position{1});
  EXPECT_TRUE(store.despawn(old));
  EXPECT_FALSE(store.despawn(old));
  EXPECT_FALSE(store.alive(old));
  EXPECT_EQ(store.size(), 0U);
  EXPECT_EQ(store.count<Position>(), 0U);  // components went with it

  // The next spawn takes the freed index again but with a different generation, which is what
  // tells the old handle apart from the new one.
  const Entity reused = store.spawn(Position{2});
  EXPECT_EQ(reused.index, old.index);
  EXPECT_NE(reused.generation, old.generation);

  // Every operation through the old handle misses the new occupant.
  EXPECT_EQ(store.get<Position>(old), nullptr);
  EXPECT_FALSE(store.has<Position>(old));
  // A stale handle must not attach a component to the entity that now holds its index; insert
  // gives null instead.
  EXPECT_EQ(store.insert(old, Velocity{1}), nullptr);
  EXPECT_FALSE(store.remove<Position>(old));
  EXPECT_FALSE(store.despawn(old));
  EXPECT_EQ(store.get<Position>(reused)->x, 2);
  EXPECT_EQ(store.get<Velocity>(reused), nullptr);

  EXPECT_FALSE(store.alive(Entity{99, 0}));  // never spawned
  EXPECT_EQ(store.get<Position>(Entity{99, 0}), nullptr);
}

TEST(EcsStore, QueriesWithAndWithoutComponents) {
  Store store;
  // Four entities: one with both components, one with position only, one with both plus Hidden,
  // and one with velocity only, which no query on Position can match.
  const Entity moving = store.spawn(Position{1}, Velocity{10});
  const Entity still = store.spawn(Position{2});
  const Entity hidden_mover = store.spawn(Position{3}, Velocity{30}, Hidden{});
  store.spawn(Velocity{40});

  struct Case {
    const char* name;
    std::vector<Entity> visited;
    std::vector<Entity> expected;
  };
  // Each query below runs into its own visited list, and all the cases are checked together at the
  // end.
  std::vector<Case> cases;

  Case both{"position and velocity", {}, {moving, hidden_mover}};
  store.each<Position, Velocity>([&](Entity e, Position&, Velocity&) { both.visited.push_back(e); });
  cases.push_back(both);

  Case shown{"position and velocity, not hidden", {}, {moving}};
  store.each<Position, Velocity>(without<Hidden>, [&](Entity e, Position&, Velocity&) { shown.visited.push_back(e); });
  cases.push_back(shown);

  Case no_velocity{"position without velocity", {}, {still}};
  store.each<Position>(without<Velocity>, [&](Entity e, Position&) { no_velocity.visited.push_back(e); });
  cases.push_back(no_velocity);

  Case never{"a type never stored matches nothing", {}, {}};
  store.each<Position, Label>([&](Entity e, Position&, Label&) { never.visited.push_back(e); });
  cases.push_back(never);

  Case unknown_exclusion{"excluding a type never stored excludes nothing", {}, {moving, still, hidden_mover}};
  store.each<Position>(without<Label>, [&](Entity e, Position&) { unknown_exclusion.visited.push_back(e); });
  cases.push_back(unknown_exclusion);

  // Both the count and the set of indexes are compared, because the set alone would hide an entity
  // that was visited twice.
  for (const auto& c : cases) {
    EXPECT_EQ(c.visited.size(), c.expected.size()) << c.name;
    EXPECT_EQ(indexes_of(c.visited), indexes_of(c.expected)) << c.name;
  }
}

TEST(EcsStore, QueriesHandOutWritableComponentsAndLiveHandles) {
  Store store;
  const Entity a = store.spawn(Position{1}, Velocity{2});
  // The references handed to the callback point into the store, so the write to p.x is still there
  // when read back afterwards.
  store.each<Position, Velocity>([&](Entity e, Position& p, Velocity& v) {
    EXPECT_TRUE(store.alive(e));
    p.x += v.dx;
  });
  EXPECT_EQ(store.get<Position>(a)->x, 3);

  // Calling each on a const Store hands out const components.
  const Store& view = store;
  float sum = 0;
  view.each<Position>([&](Entity, const Position& p) { sum += p.x; });
  EXPECT_EQ(sum, 3);
}

TEST(EcsStore, CallbackMayRemoveOrDespawnTheEntityItHolds) {
  Store store;
  std::vector<Entity> all;
  // Ten entities, each with Position i and a Velocity, so every one starts out matching the query.
  for (int i = 0; i < 10; ++i) all.push_back(store.spawn(Position{static_cast<float>(i)}, Velocity{}));

  std::multiset<float> seen;
  // When i % 3 is 0 the entity is despawned, when it is 1 its Velocity is removed, and when it is
  // 2 it keeps both. Both kinds of removal happen while the query is walking the storage being
  // changed.
  store.each<Position, Velocity>([&](Entity e, Position& p, Velocity&) {
    seen.insert(p.x);
    if (static_cast<int>(p.x) % 3 == 0)
      store.despawn(e);
    else if (static_cast<int>(p.x) % 3 == 1)
      store.remove<Velocity>(e);
  });
  // Every entity is visited exactly once despite the holes being filled.
  EXPECT_EQ(seen, (std::multiset<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(store.size(), 6U);             // 0, 3, 6, 9 despawned
  EXPECT_EQ(store.count<Velocity>(), 3U);  // 2, 5, 8 keep it
}

// Random operations checked against a plain map model: catches bookkeeping
// faults of the sparse sets (stale sparse entries after swap-removal, reuse).
TEST(EcsStore, AgreesWithAModelUnderRandomOperations) {
  Store store;
  // For each live entity the model records the step that last set its Position and its Velocity,
  // or nullopt when that component is absent.
  std::map<Entity, std::pair<std::optional<int>, std::optional<int>>> model;  // position, velocity
  std::vector<Entity> dead;
  // A fixed seed makes the 5000 operations the same on every run, so a failure can be reproduced.
  std::mt19937 random(12345);
  // Picks a random element of a container by advancing from begin(). Every caller makes sure the
  // container is not empty before calling.
  auto pick = [&](auto& container) { return std::next(container.begin(), random() % container.size()); };

  for (int step = 0; step < 5000; ++step) {
    const unsigned op = random() % 6;
    // Spawning is forced whenever the model is empty, so every later branch has an entity to pick.
    if (op == 0 || model.empty()) {
      const Entity e = store.spawn(Position{static_cast<float>(step)});
      // A fresh handle must never equal a handle that is still live, even when an index is reused.
      ASSERT_FALSE(model.contains(e));
      model[e] = {step, std::nullopt};
    } else if (op == 1) {
      const auto it = pick(model);
      // despawn must succeed for every live entity. The handle is kept so later steps can test
      // access through it once it is stale.
      ASSERT_TRUE(store.despawn(it->first));
      dead.push_back(it->first);
      model.erase(it);
    } else if (op == 2) {
      const auto it = pick(model);
      store.insert(it->first, Velocity{static_cast<float>(step)});
      it->second.second = step;
    } else if (op == 3) {
      const auto it = pick(model);
      // remove must return true exactly when the model says a Position was present.
      EXPECT_EQ(store.remove<Position>(it->first), it->second.first.has_value());
      it->second.first.reset();
    } else if (op == 4 && !dead.empty()) {
      const Entity stale = *pick(dead);
      // Any stale handle that equals a live one is skipped; for the rest, insert must give null
      // and alive must be false.
      if (!model.contains(stale)) {
        EXPECT_EQ(store.insert(stale, Velocity{}), nullptr);
        EXPECT_FALSE(store.alive(stale));
      }
    } else {
      const auto it = pick(model);
      store.insert(it->first, Position{static_cast<float>(step)});
      it->second.first = step;
    }
  }

  // After the run, the live count, the presence and value of each component, and the entities the
  // joint query visits must all agree with the model.
  ASSERT_EQ(store.size(), model.size());
  for (const auto& [entity, values] : model) {
    const Position* position = store.get<Position>(entity);
    const Velocity* velocity = store.get<Velocity>(entity);
    ASSERT_EQ(position != nullptr, values.first.has_value());
    ASSERT_EQ(velocity != nullptr, values.second.has_value());
    if (position) {
      EXPECT_EQ(position->x, static_cast<float>(*values.first));
    }
    if (velocity) {
      EXPECT_EQ(velocity->dx, static_cast<float>(*values.second));
    }
  }
  std::size_t expected_both = 0;
  // Counts from the model the entities that hold both components, to compare with how many
  // entities each visits.
  for (const auto& [entity, values] : model) expected_both += values.first && values.second ? 1 : 0;
  std::size_t both = 0;
  store.each<Position, Velocity>([&](Entity e, Position&, Velocity&) {
    ++both;
    EXPECT_TRUE(model.contains(e));
  });
  EXPECT_EQ(both, expected_both);
}

}  // namespace
}  // namespace vexa_core::ecs
