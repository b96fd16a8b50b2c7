// One tick of the built-in game as offline play runs it, with its server
// scripts after the tick and the screen script every 6th tick, against the
// same tick without any script, in the same run. Both games are warmed past
// the launch into the arena's playing round before timing.

#include <benchmark/benchmark.h>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/offline/headless_game.hpp"

namespace {

using vexa_sim::PlayerId;
using vexa_sim::offline::HeadlessGame;

// Past the launch (tick 121) and the 3 s countdown (tick 301).
constexpr std::uint64_t warm_ticks = 360;

void play(benchmark::State& state, bool scripts) {
  HeadlessGame game(vexa_game::bundled(), scripts);
  game.simulation.add_player(PlayerId{1}, "Гость");
  while (game.simulation.tick < warm_ticks) game.tick();
  for (auto _ : state) game.tick();
  state.counters["tick"] = static_cast<double>(game.simulation.tick);
}

void BM_TickWithoutScripts(benchmark::State& state) { play(state, false); }
void BM_TickWithScripts(benchmark::State& state) { play(state, true); }

// One update of the screen script alone (a tick runs one every 6 ticks).
void BM_ClientScriptUpdate(benchmark::State& state) {
  HeadlessGame game(vexa_game::bundled(), true);
  game.simulation.add_player(PlayerId{1}, "Гость");
  while (game.simulation.tick < warm_ticks) game.tick();
  for (auto _ : state) game.run_client();
}

BENCHMARK(BM_TickWithoutScripts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickWithScripts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientScriptUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
