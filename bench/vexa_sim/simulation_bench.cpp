// One tick of the simulation against the bare physics step of the same world,
// measured in the same run: the built-in game with 8 players, and a stress
// world of 64 walking players, 500 dynamic boxes, 2,000 platforms and doors
// and 20,000 landscape objects streamed around the players. The players walk
// by having their state set before each tick, in both measurements, so that
// the landscape streams. VEXA_BENCH_SMOKE=1 shrinks the stress world.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_core::Vec3;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;
using vexa_sim::Simulation;


struct Sizes {
  int players;
  int dynamic_boxes;
  int movers;           // half platforms, half doors
  int landscape_side;   // landscape objects per side of the square grid
  float landscape_gap;  // metres between landscape objects
};

Sizes sizes() {
  if (vexa_bench::smoke_run()) return {4, 20, 40, 20, 8.0F};
  return {64, 500, 2000, 142, 5.0F};  // 142² = 20,164 landscape objects over 710 m
}

ObjectSpec spec(std::string name, std::uint32_t id, Vec3 position, Vec3 size, BodyDef body) {
  ObjectSpec object;
  object.name = std::move(name);
  object.id = NetId{id};
  object.placement.translation = position;
  object.placement.scale = size;
  object.body = body;
  return object;
}

vexa_game::validate::Game stress_game(const Sizes& s) {
  vexa_game::validate::Game game;
  game.teams = {{"красные", {1, 0, 0}}, {"синие", {0, 0, 1}}};
  const float extent = static_cast<float>(s.landscape_side) * s.landscape_gap;
  std::uint32_t id = 0;
  game.objects.push_back(spec("земля", id++, {extent / 2, -0.5F, extent / 2}, {extent + 100, 1, extent + 100},
                              BodyDef::static_));
  for (int n = 0; n < s.dynamic_boxes; ++n) {
    game.objects.push_back(spec("ящик " + std::to_string(n), id++,
                                {20.0F + static_cast<float>(n % 25) * 1.5F, 2.0F + static_cast<float>(n / 25) * 1.2F,
                                 20.0F + static_cast<float>(n % 7)},
                                {0.8F, 0.8F, 0.8F}, BodyDef::dynamic));
  }
  for (int n = 0; n < s.movers; ++n) {
    const Vec3 at{static_cast<float>(n % 50) * extent / 50 + 2, 0.5F, static_cast<float>(n / 50) * extent / 40 + 2};
    ObjectSpec mover = spec("движок " + std::to_string(n), id++, at, {2, 0.4F, 2}, BodyDef::kinematic);
    if (n % 2 == 0) {
      mover.behaviors.push_back(Behavior{Behavior::MovingPlatform{{at.x, at.y + 3, at.z}, 240}});
    } else {
      mover.behaviors.push_back(Behavior{Behavior::Door{{0, 2, 0}, 60}});
    }
    game.objects.push_back(std::move(mover));
  }
  auto landscape = std::make_shared<vexa_game::landscape::Landscape>();
  for (int x = 0; x < s.landscape_side; ++x) {
    for (int z = 0; z < s.landscape_side; ++z) {
      vexa_game::landscape::LandscapeObject rock;
      rock.id = NetId{5'000'000U + static_cast<std::uint32_t>(x * s.landscape_side + z)};
      rock.position = {static_cast<float>(x) * s.landscape_gap + 1, 0.4F, static_cast<float>(z) * s.landscape_gap + 1};
      rock.size = {0.8F, 0.8F, 0.8F};
      landscape->insert(std::nullopt, rock);
    }
  }
  game.landscape = landscape;
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  return game;
}

// Players stand in a grid over the landscape and walk along +x at 3 m/s,
// turning back at its edge, so that they cross chunk borders now and then.
struct World {
  Simulation simulation = Simulation::empty();
  int players = 0;
  float extent = 0;

  void walk() {
    const float t = static_cast<float>(simulation.tick) / 60.0F;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(players))));
    for (int n = 0; n < players; ++n) {
      const float base_x = static_cast<float>(n % side) * extent / static_cast<float>(side);
      const float x = std::fmod(base_x + 3.0F * t, extent);
      vexa_core::world::CharacterState state;
      state.position = {x, 1.0F, static_cast<float>(n / side) * extent / static_cast<float>(side) + 3};
      simulation.set_player_state(PlayerId{static_cast<std::uint32_t>(n)}, state);
    }
  }
};

World stress_world() {
  const Sizes s = sizes();
  World world;
  world.players = s.players;
  world.extent = static_cast<float>(s.landscape_side) * s.landscape_gap;
  world.simulation = Simulation::from_game(stress_game(s), 1, true);
  for (int n = 0; n < s.players; ++n) world.simulation.add_player(PlayerId{static_cast<std::uint32_t>(n)}, "игрок");
  return world;
}

World builtin_world() {
  World world;
  world.players = 8;
  world.extent = 20;
  world.simulation = Simulation::from_game(vexa_game::bundled(), 1, true);
  for (std::uint32_t n = 0; n < 8; ++n) world.simulation.add_player(PlayerId{n}, "игрок");
  return world;
}

void open_and_close_doors(Simulation& simulation) {
  if (simulation.tick % 120 != 0) return;
  const bool open = simulation.tick % 240 == 0;
  for (std::size_t index = 0; index < simulation.runtime.objects.size(); ++index) {
    simulation.runtime.schedule_door(index, open, simulation.tick);
  }
}

void warm(World& world) {
  for (int n = 0; n < 120; ++n) {
    world.walk();
    world.simulation.step();
    world.simulation.runtime.events.clear();
  }
}

// The baseline steps the same physics world. With `moving`, the bodies of the
// platforms and doors are first posed where the tick would pose them (read
// from a table recorded over one full cycle), so that the baseline pays the
// physics cost of the same motion and the difference is the simulation's own work.
enum class Measure { Tick, PhysicsStep, PhysicsStepWithMotion };

// One cycle of every mover's pose: platforms repeat after 240 ticks, doors after 240.
constexpr std::uint64_t motion_cycle = 240;

struct MotionTable {
  std::vector<std::pair<vexa_physics::Body, vexa_core::Quat>> bodies;
  std::vector<std::vector<Vec3>> positions;  // per tick of the cycle, per body
};

MotionTable record_motion(World (*make)()) {
  World world = make();
  warm(world);
  MotionTable table;
  for (const auto& object : world.simulation.runtime.objects) {
    if (object.body && object.mover_offset(0)) table.bodies.emplace_back(*object.body, object.placement.rotation);
  }
  table.positions.resize(motion_cycle);
  for (std::uint64_t n = 0; n < motion_cycle; ++n) {
    world.walk();
    open_and_close_doors(world.simulation);
    world.simulation.step();
    world.simulation.runtime.events.clear();
    auto& row = table.positions[world.simulation.tick % motion_cycle];
    for (const auto& [body, rotation] : table.bodies) row.push_back(world.simulation.physics.pose(body)->translation);
  }
  return table;
}

void run(benchmark::State& state, World (*make)(), Measure measure) {
  const MotionTable table = measure == Measure::PhysicsStepWithMotion ? record_motion(make) : MotionTable{};
  World world = make();
  warm(world);
  Simulation& simulation = world.simulation;
  for (auto _ : state) {
    world.walk();
    open_and_close_doors(simulation);
    if (measure == Measure::Tick) {
      simulation.step();
      simulation.runtime.events.clear();
      continue;
    }
    if (measure == Measure::PhysicsStepWithMotion) {
      const auto& now = table.positions[(simulation.tick + 1) % motion_cycle];
      const auto& before = table.positions[simulation.tick % motion_cycle];
      for (std::size_t n = 0; n < table.bodies.size(); ++n) {
        if (now[n] == before[n]) continue;
        simulation.physics.set_kinematic_pose(table.bodies[n].first, {now[n], table.bodies[n].second});
      }
    }
    simulation.physics.step();
    simulation.physics.write_transforms(simulation.world);
    ++simulation.tick;
  }
  state.counters["bodies"] = static_cast<double>(simulation.physics.body_count());
  state.counters["loaded_chunks"] = static_cast<double>(simulation.chunk_bodies.size());
}

void BM_BuiltinTick(benchmark::State& state) { run(state, builtin_world, Measure::Tick); }
void BM_BuiltinPhysicsStep(benchmark::State& state) { run(state, builtin_world, Measure::PhysicsStep); }
void BM_StressTick(benchmark::State& state) { run(state, stress_world, Measure::Tick); }
void BM_StressPhysicsStep(benchmark::State& state) { run(state, stress_world, Measure::PhysicsStep); }
void BM_StressPhysicsStepWithMotion(benchmark::State& state) {
  run(state, stress_world, Measure::PhysicsStepWithMotion);
}

BENCHMARK(BM_BuiltinTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuiltinPhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StressTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StressPhysicsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StressPhysicsStepWithMotion)->Unit(benchmark::kMicrosecond);

}  // namespace
