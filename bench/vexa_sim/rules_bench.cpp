// The trigger stage and the launch-zone stage of a busy lobby against the bare
// physics step of the same world, in the same run: 64 players walking through
// 400 trigger zones (plain, plates, detectors, zones with a script), 300
// dynamic boxes and 16 launch zones with queues. VEXA_BENCH_SMOKE=1 shrinks it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

// Reaches the private stages of the tick, one at a time.
struct StageTimer {
  // Passes the number of the next tick, because the benchmark loop advances simulation.tick by
  // hand only after the stage has run.
  static void triggers(Simulation& simulation) { simulation.resolve_triggers(simulation.tick + 1); }
  static void launchers(Simulation& simulation) { simulation.run_launchers(simulation.tick + 1); }
};

namespace {

using vexa_core::Vec3;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;


// Object counts for one run, picked once by sizes() and shared by the world builder and the player
// loop in run().
struct Sizes {
  int players;
  int zones;
  int boxes;
  int launch_zones;
};

// A smoke run keeps one of each zone kind's cycle, with a few boxes and two launch zones, so the
// benchmark stays quick but covers every code path.
Sizes sizes() { return vexa_bench::smoke_run() ? Sizes{4, 20, 10, 2} : Sizes{64, 400, 300, 16}; }

// Side of the square that grid() spreads objects over. The floor is 20 wider so that objects at
// the edge still stand on it.
constexpr float extent = 200.0F;

// Sets the object's id, position, scale and body kind. Callers add behaviours or a script
// afterwards.
ObjectSpec box(std::string name, std::uint32_t id, Vec3 at, Vec3 size, BodyDef body) {
  ObjectSpec spec;
  spec.name = std::move(name);
  spec.id = NetId{id};
  spec.placement.translation = at;
  spec.placement.scale = size;
  spec.body = body;
  return spec;
}

// Puts item n of count in the centre of its cell on a square grid at height y. For example, count
// 400 gives side 20 and step 10, so n = 21 lands at x = 15, z = 15. When count is not a square,
// ceil leaves the last row partly empty.
Vec3 grid(int n, int count, float y) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  const float step = extent / static_cast<float>(side);
  return {static_cast<float>(n % side) * step + step / 2, y, static_cast<float>(n / side) * step + step / 2};
}

// Ids run from 0 in the order objects are pushed (floor, zones, boxes, launch zones), so each
// object gets a distinct NetId.
vexa_game::validate::Game game(const Sizes& s) {
  vexa_game::validate::Game game;
  game.name = "бенч";
  game.teams = {{"красные", {1, 0, 0}}, {"синие", {0, 0, 1}}};
  std::uint32_t id = 0;
  game.objects.push_back(box("пол", id++, {extent / 2, -0.5F, extent / 2}, {extent + 20, 1, extent + 20},
                             BodyDef::static_));
  for (int n = 0; n < s.zones; ++n) {
    ObjectSpec zone = box("зона " + std::to_string(n), id++, grid(n, s.zones, 1), {3, 2, 3}, BodyDef::trigger);
    // n % 4 cycles the zones through plain, pressure plate, detector and scripted, giving each
    // kind a quarter of the zones.
    switch (n % 4) {
      case 1: zone.behaviors.push_back(Behavior{Behavior::PressurePlate{0, 2}}); break;
      case 2: zone.behaviors.push_back(Behavior{Behavior::Detector{}}); break;
      case 3: zone.script = 0; break;
      default: break;
    }
    game.objects.push_back(std::move(zone));
  }
  for (int n = 0; n < s.boxes; ++n) {
    Vec3 at = grid(n, s.boxes, 0.4F);
    at.x += 1.7F;
    game.objects.push_back(box("ящик " + std::to_string(n), id++, at, {0.8F, 0.8F, 0.8F}, BodyDef::dynamic));
  }
  for (int n = 0; n < s.launch_zones; ++n) {
    ObjectSpec zone = box("старт " + std::to_string(n), id++, grid(n, s.launch_zones, 1), {12, 2, 12},
                          BodyDef::trigger);
    // Nobody is ever sent: the zones wait for more players than there are.
    const vexa_game::validate::LaunchStart after{vexa_game::validate::LaunchStart::After{60}};
    zone.behaviors.push_back(Behavior{Behavior::Launcher{"поле", 1000, 1000, after, 60}});
    game.objects.push_back(std::move(zone));
  }
  // Empty landscape sets, so no landscape objects join the world and the stages see only the
  // objects above.
  game.landscape = std::make_shared<const vexa_game::landscape::Landscape>();
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  return game;
}

// Selects the stage a benchmark times. All three build the same world and warm it the same way in
// run().
enum class Measure { Triggers, Launchers, PhysicsStep };

void run(benchmark::State& state, Measure measure) {
  const Sizes s = sizes();
  Simulation simulation = Simulation::from_game(game(s), 1, true);
  for (int n = 0; n < s.players; ++n) simulation.add_player(PlayerId{static_cast<std::uint32_t>(n)}, "игрок");
  // Players walk along +x through the zone grid, 3 m/s.
  const auto walk = [&] {
    // Counts 60 ticks per second, so at 3 m/s a player moves 0.05 per tick. fmod wraps x back into
    // [0, extent), so players re-enter the grid at its near edge.
    const float t = static_cast<float>(simulation.tick) / 60.0F;
    for (int n = 0; n < s.players; ++n) {
      Vec3 at = grid(n, s.players, 0.92F);
      at.x = std::fmod(at.x + 3.0F * t, extent);
      vexa_core::world::CharacterState character;
      character.position = at;
      simulation.set_player_state(PlayerId{static_cast<std::uint32_t>(n)}, character);
    }
  };
  // Full ticks before timing let boxes settle and zones pick up players. Clearing the events each
  // tick keeps the queue from growing.
  for (int n = 0; n < 120; ++n) {
    walk();
    simulation.step();
    simulation.runtime.events.clear();
  }
  for (auto _ : state) {
    walk();
    switch (measure) {
      case Measure::Triggers: StageTimer::triggers(simulation); break;
      case Measure::Launchers: StageTimer::launchers(simulation); break;
      case Measure::PhysicsStep:
        // The baseline runs only the physics step and the write-back of transforms, with none of
        // the rules stages.
        simulation.physics.step();
        simulation.physics.write_transforms(simulation.world);
        break;
    }
    // Cleared each iteration so that events from the stage do not pile up across iterations.
    simulation.runtime.events.clear();
    // step() is not called here, so the tick is advanced by hand. walk() and StageTimer both read
    // it.
    ++simulation.tick;
  }
}

void BM_TriggerStage(benchmark::State& state) { run(state, Measure::Triggers); }
void BM_LaunchZoneStage(benchmark::State& state) { run(state, Measure::Launchers); }
void BM_PhysicsStep(benchmark::State& state) { run(state, Measure::PhysicsStep); }

BENCHMARK(BM_TriggerStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaunchZoneStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexa_sim
