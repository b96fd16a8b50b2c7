// One tick of the built-in game as offline play runs it, with its server
// scripts after the tick and the screen script every 6th tick, against the
// same tick without any script, in the same run. Both games are warmed past
// the launch into the arena's playing round before timing.

#include <benchmark/benchmark.h>

#include "../../tests/vexa_sim/offline_game.hpp"

namespace {

using vexa_sim::PlayerId;
using vexa_sim::testing::OfflineGame;

// Past the launch (tick 121) and the 3 s countdown (tick 301).
constexpr std::uint64_t warm_ticks = 360;

void play(benchmark::State& state, bool scripts) {
  OfflineGame game(scripts);
  game.add_helper(PlayerId{1}, "Гость");
  game.keep_outputs = false;
  game.run_until(warm_ticks);
  for (auto _ : state) game.tick();
  state.counters["tick"] = static_cast<double>(game.simulation.tick);
}

void BM_TickWithoutScripts(benchmark::State& state) { play(state, false); }
void BM_TickWithScripts(benchmark::State& state) { play(state, true); }

// One update of the screen script alone (a tick runs one every 6 ticks).
void BM_ClientScriptUpdate(benchmark::State& state) {
  OfflineGame game(true);
  game.add_helper(PlayerId{1}, "Гость");
  game.keep_outputs = false;
  game.run_until(warm_ticks);
  for (auto _ : state) game.update_client();
}

BENCHMARK(BM_TickWithoutScripts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithScripts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientScriptUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
