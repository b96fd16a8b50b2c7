// A landscape of 5,000 static boxes, 500 loose dynamic boxes and 64 walking
// characters, stepped tick by tick: the cost of a whole physics tick and of one
// character move (step_body through the walker), against the engine step with
// the same characters moved kinematically. VEXA_BENCH_SMOKE=1 shrinks
// the world so that the smoke run stays quick under the sanitizers.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <chrono>
#include <cmath>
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
  int tick = 0;

  explicit BenchWorld(const Sizes& size) {
    Lcg random;
    const float half = 2.0F * static_cast<float>(size.ground_tiles_per_side);
    for (int i = 0; i < size.ground_tiles_per_side; ++i) {
      for (int j = 0; j < size.ground_tiles_per_side; ++j) {
        world.add_static_box(Transform{{-half + 4.0F * i + 2.0F, -0.5F, -half + 4.0F * j + 2.0F}, {}, {4, 1, 4}});
      }
    }
    for (int i = 0; i < size.obstacles; ++i) {
      const float height = random.between(0.2F, 3.0F);
      const float yaw = random.between(0.0F, 3.14F);
      world.add_static_box(Transform{{random.between(-half, half), height * 0.5F, random.between(-half, half)},
                                     {0, std::sin(yaw * 0.5F), 0, std::cos(yaw * 0.5F)},
                                     {random.between(0.5F, 3.0F), height, random.between(0.5F, 3.0F)}});
    }
    // Crates in the middle, where the characters walk.
    for (int i = 0; i < size.crates; ++i) {
      world.add_dynamic_box(
          Transform{{random.between(-20, 20), random.between(0.5F, 6.0F), random.between(-20, 20)},
                    {},
                    {random.between(0.4F, 1.2F), random.between(0.4F, 1.2F), random.between(0.4F, 1.2F)}});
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
      walker.state.position.x += std::sin(heading) * speed * PhysicsWorld::kTimeStep;
      walker.state.position.z += std::cos(heading) * speed * PhysicsWorld::kTimeStep;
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

}  // namespace
