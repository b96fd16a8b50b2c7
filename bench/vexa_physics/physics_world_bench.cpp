// A landscape of 5,000 static boxes, 500 loose dynamic boxes and 64 walking
// characters, stepped tick by tick: the cost of a whole physics tick and of one
// character move (step_body through the walker), against the engine step with
// the same characters moved kinematically, and against the physical floor of a
// move: as many of the engine's own convex sweeps (convexSweepTest) of the same
// capsule through the same bodies as one move of a walker on the ground casts.
// VEXA_BENCH_SMOKE=1 shrinks the world so that the smoke run stays quick under
// the sanitizers.

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include "bench_smoke.hpp"

#include <chrono>
#include <cmath>
#include <utility>
#include <memory>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vexa_physics/physics_world.hpp"

namespace {

using vexa_core::world::CharacterState;
using vexa_core::world::PlayerId;
using vexa_core::world::PlayerInput;
using vexa_core::world::Transform;
using vexa_physics::Body;
using vexa_physics::PhysicsWorld;


struct Sizes {
  int ground_tiles_per_side;  // ground tiles, 4 m square
  int obstacles;              // static boxes standing on the ground
  int crates;                 // dynamic boxes
  int characters;
  int ticks;
};

Sizes sizes() {
  if (vexa_bench::smoke_run()) return {10, 100, 20, 4, 20};
  return {50, 2500, 500, 64, 600};  // 2,500 tiles + 2,500 obstacles = 5,000 static boxes
}

// A small deterministic generator, so that every run builds the same world.
struct Lcg {
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  float next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(state >> 40) / static_cast<float>(1ULL << 24);
  }
  float between(float low, float high) { return low + (high - low) * next(); }
};

struct Walker {
  Body body;
  CharacterState state;
  PlayerInput input;
};

struct BenchWorld {
  PhysicsWorld world;
  std::vector<Walker> walkers;
  std::vector<Transform> static_boxes;
  std::vector<std::pair<Body, vexa_core::Vec3>> crates;  // with their sizes
  int tick = 0;

  explicit BenchWorld(const Sizes& size) {
    Lcg random;
    const float half = 2.0F * static_cast<float>(size.ground_tiles_per_side);
    for (int i = 0; i < size.ground_tiles_per_side; ++i) {
      for (int j = 0; j < size.ground_tiles_per_side; ++j) {
        static_boxes.push_back(Transform{{-half + 4.0F * i + 2.0F, -0.5F, -half + 4.0F * j + 2.0F}, {}, {4, 1, 4}});
        world.add_static_box(static_boxes.back());
      }
    }
    for (int i = 0; i < size.obstacles; ++i) {
      const float height = random.between(0.2F, 3.0F);
      const float yaw = random.between(0.0F, 3.14F);
      static_boxes.push_back(Transform{{random.between(-half, half), height * 0.5F, random.between(-half, half)},
                                       {0, std::sin(yaw * 0.5F), 0, std::cos(yaw * 0.5F)},
                                       {random.between(0.5F, 3.0F), height, random.between(0.5F, 3.0F)}});
      world.add_static_box(static_boxes.back());
    }
    // Crates in the middle, where the characters walk.
    for (int i = 0; i < size.crates; ++i) {
      const Transform crate{{random.between(-20, 20), random.between(0.5F, 6.0F), random.between(-20, 20)},
                            {},
                            {random.between(0.4F, 1.2F), random.between(0.4F, 1.2F), random.between(0.4F, 1.2F)}};
      crates.emplace_back(*world.add_dynamic_box(crate), crate.scale);
    }
    for (int i = 0; i < size.characters; ++i) {
      Walker walker;
      walker.state.position = {random.between(-15, 15), 4.0F, random.between(-15, 15)};
      walker.body = *world.add_character(walker.state.position, PlayerId{static_cast<std::uint32_t>(i)});
      walkers.push_back(walker);
    }
  }

  // The same walks as move_characters without the controller: each body goes
  // straight to its next pose, through whatever stands there, so that the
  // engine sees the same moving bodies (pairs, contacts) as in the whole tick.
  void move_characters_kinematically() {
    const float speed = vexa_core::body::BodyParams{}.speed;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      Walker& walker = walkers[i];
      const float heading = 0.02F * static_cast<float>(tick) + static_cast<float>(i);
      walker.state.position.x += std::sin(heading) * speed * PhysicsWorld::time_step;
      walker.state.position.z += std::cos(heading) * speed * PhysicsWorld::time_step;
      world.commit(walker.body, walker.state.position, heading);
    }
  }

  void move_characters() {
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      Walker& walker = walkers[i];
      const float heading = 0.02F * static_cast<float>(tick) + static_cast<float>(i);
      walker.input.move = {std::sin(heading), std::cos(heading)};
      walker.input.jump = (tick + static_cast<int>(i)) % 90 == 0;
      world.step_body(walker.body, walker.state, walker.input, vexa_core::body::BodyParams{}, vexa_physics::Traits{},
                      vexa_physics::Medium{}, false);
    }
  }
};

void BM_WholeTick(benchmark::State& state) {
  const Sizes size = sizes();
  BenchWorld bench(size);
  for (auto _ : state) {
    bench.move_characters();
    bench.world.step();
    ++bench.tick;
  }
  state.counters["characters"] = static_cast<double>(size.characters);
}
BENCHMARK(BM_WholeTick)->Iterations(sizes().ticks)->Unit(benchmark::kMillisecond);

// Only the character moves of each tick are timed; the engine step runs
// between them untimed so that the world keeps changing as in play.
void BM_CharacterMove(benchmark::State& state) {
  const Sizes size = sizes();
  BenchWorld bench(size);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench.move_characters();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / static_cast<double>(size.characters));
    bench.world.step();
    ++bench.tick;
  }
}
BENCHMARK(BM_CharacterMove)->Iterations(sizes().ticks)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The baseline the two above compare with: the engine step with the same
// bodies moved by a plain kinematic update instead of the character movers,
// so that the difference to the whole tick is the movers' cost.
void BM_EngineStepOnly(benchmark::State& state) {
  const Sizes size = sizes();
  BenchWorld bench(size);
  for (auto _ : state) {
    bench.move_characters_kinematically();
    bench.world.step();
    ++bench.tick;
  }
}
BENCHMARK(BM_EngineStepOnly)->Iterations(sizes().ticks)->Unit(benchmark::kMillisecond);

// The bodies of a BenchWorld as Bullet's own collision world sees them: the
// same boxes where they are now and the same capsules at the characters.
struct EngineSweepWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  btCapsuleShape capsule{0.4F, 1.0F};  // the characters' collider: radius 0.4, segment 1 m

  static btTransform to_bullet(vexa_core::Vec3 at, vexa_core::Quat rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(at.x, at.y, at.z));
  }
  void add(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(pose);
    world.addCollisionObject(object.get());
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(object));
  }

  explicit EngineSweepWorld(const BenchWorld& bench) {
    for (const Transform& box : bench.static_boxes) {
      const vexa_core::Vec3 half{box.scale.x * 0.5F, box.scale.y * 0.5F, box.scale.z * 0.5F};
      add(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)), to_bullet(box.translation, box.rotation));
    }
    for (const auto& [body, size] : bench.crates) {
      const auto pose = bench.world.pose(body);
      add(std::make_unique<btBoxShape>(btVector3(size.x * 0.5F, size.y * 0.5F, size.z * 0.5F)),
          to_bullet(pose->translation, pose->rotation));
    }
    for (const Walker& walker : bench.walkers) {
      add(std::make_unique<btCapsuleShape>(0.4F, 1.0F), to_bullet(walker.state.position, {}));
    }
    world.updateAabbs();
  }

  // One convexSweepTest of the capsule from `from` along `motion`, nearest hit.
  float sweep(btVector3 from, btVector3 motion, const btCollisionObject* self) {
    struct Nearest final : btCollisionWorld::ClosestConvexResultCallback {
      const btCollisionObject* self;
      Nearest(btVector3 from, btVector3 to, const btCollisionObject* mover)
          : ClosestConvexResultCallback(from, to), self(mover) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
      }
    };
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + motion);
    Nearest nearest(from, from + motion, self);
    world.convexSweepTest(&capsule, start, end, nearest);
    return nearest.m_closestHitFraction;
  }
};

// The floor of one walker move on the ground: the four casts such a move makes
// (the ground under it before and after, the step itself and the ground snap),
// each as one convexSweepTest of the same capsule in the same bodies, from
// where the walkers of BM_CharacterMove stand. Time per move.
void BM_EngineSweepFloor(benchmark::State& state) {
  const Sizes size = sizes();
  BenchWorld bench(size);
  for (int n = 0; n < 60; ++n) {  // the walkers land and the crates settle first
    bench.move_characters();
    bench.world.step();
    ++bench.tick;
  }
  EngineSweepWorld engine(bench);
  const float step = vexa_core::body::BodyParams{}.speed * PhysicsWorld::time_step;
  const std::size_t first_walker = engine.objects.size() - bench.walkers.size();
  float sum = 0.0F;
  int tick = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bench.walkers.size(); ++i) {
      const vexa_core::Vec3 at = bench.walkers[i].state.position;
      const btVector3 from(at.x, at.y, at.z);
      const btCollisionObject* self = engine.objects[first_walker + i].get();
      const float heading = 0.02F * static_cast<float>(tick) + static_cast<float>(i);
      const btVector3 ahead(std::sin(heading) * step, 0.0F, std::cos(heading) * step);
      sum += engine.sweep(from, btVector3(0, -0.05F, 0), self);
      sum += engine.sweep(from, ahead, self);
      sum += engine.sweep(from + ahead, btVector3(0, -0.05F, 0), self);
      sum += engine.sweep(from + ahead + btVector3(0, 0.05F, 0), btVector3(0, -0.12F, 0), self);
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() /
                           static_cast<double>(bench.walkers.size()));
    ++tick;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EngineSweepFloor)->Iterations(sizes().ticks)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
