// Events handed to a rules script in a big world, against the same number of
// bare machine calls of an empty handler: the runner's own cost per event must
// not grow with the world.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include "vexa_script/shim/vexa_script.h"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using namespace vexa_sim;

// Events queued per timed iteration in one benchmark and calls made per iteration in the other, so
// both times cover the same count.
constexpr int events_per_run = 1000;
// Both benchmarks load this same source, with a handler that does nothing.
constexpr const char* rules = "function on_round_start() end";

// Objects in the world: 20000, or 200 in a smoke run.
std::size_t world_size() { return vexa_bench::smoke_run() ? 200 : 20000; }

vexa_game::validate::Game big_game(std::size_t objects) {
  vexa_game::validate::Game game;
  game.name = "много";
  game.landscape = std::make_shared<const vexa_game::landscape::Landscape>();
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  // Objects sit on a grid 200 wide with a gap of 2. For example, n = 401 lands at x = 2, z = 4.
  // Ids start at 1.
  for (std::size_t n = 0; n < objects; ++n) {
    vexa_game::validate::ObjectSpec spec;
    spec.name = "ящик" + std::to_string(n);
    spec.id = vexa_core::world::NetId{static_cast<std::uint32_t>(n + 1)};
    spec.placement.translation = {static_cast<float>(n % 200) * 2, 0.5F, static_cast<float>(n / 200) * 2};
    spec.tags = {"ящик"};
    game.objects.push_back(spec);
  }
  game.scripts = {{"правила", rules, vexa_game::file::Side::server}};
  // Set to 0, with the script above as the only entry in scripts.
  game.rules = 0;
  return game;
}

void BM_EventsToABigArea(benchmark::State& state) {
  const auto game = big_game(world_size());
  Simulation simulation = Simulation::from_game(game, 1, true);
  auto runner = scripting::ScriptRunner::create(game);
  // A missing runner skips the benchmark instead of timing nothing.
  if (!runner) {
    state.SkipWithError("no script machine");
    return;
  }
  // One untimed run first, so the timed loop starts from a runner that has already run once.
  runner->run(simulation);
  for (auto _ : state) {
    for (int n = 0; n < events_per_run; ++n) {
      // Each iteration queues events_per_run lobby-wide RoundStart events before the single run
      // call below.
      simulation.runtime.events.push_back({Scope::lobby(), game::events::RoundStart{}});
    }
    benchmark::DoNotOptimize(runner->run(simulation));
  }
  // Reports the world size alongside the time, so that results for different sizes can be
  // compared.
  state.counters["objects"] = static_cast<double>(simulation.runtime.objects.size());
}
BENCHMARK(BM_EventsToABigArea)->Unit(benchmark::kMicrosecond);

void BM_BareMachineCalls(benchmark::State& state) {
  // A script machine used directly, with no simulation or runner around it.
  VexaScript* script = vexa_script_new(nullptr, 16777216, 200000, nullptr, 0);
  std::int32_t reference = 0;
  char* error = nullptr;
  const std::string source = rules;
  // On a failed load, the error text and the machine are freed before the benchmark is skipped.
  if (vexa_script_load(script, "правила", source.data(), source.size(), &reference, &error) != VEXA_OK) {
    vexa_script_free_string(error);
    state.SkipWithError("no chunk");
    vexa_script_free(script);
    return;
  }
  for (auto _ : state) {
    for (int n = 0; n < events_per_run; ++n) {
      // Calls the handler by name through the loaded chunk's reference, once per event that the
      // other benchmark queues.
      benchmark::DoNotOptimize(vexa_script_call(script, reference, "on_round_start", nullptr, 0, &error));
    }
  }
  vexa_script_free(script);
}
BENCHMARK(BM_BareMachineCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
