// Applying one busy server snapshot to a mirror against decoding the same
// snapshot from its bytes, measured in the same run. The snapshot carries 64
// players (their states, and all of them seated in 16 vehicles), 2,000 moved
// objects (their poses, and a scripted move for each) and 500 landscape
// overrides (hidden, passable and recoloured rocks), plus the lobby's round
// with 20 state keys. The same snapshot is applied again and again, as a
// server that changes little sends it. VEXA_BENCH_SMOKE=1 shrinks it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include "vexa_net/message_codec.hpp"
#include "busy_game.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_core::world::GameSync;
using vexa_sim::Simulation;
using vexa_bench::busy_mirror;
using vexa_bench::busy_snapshot;
using vexa_bench::Sizes;
using vexa_bench::sizes;

void BM_ApplySync(benchmark::State& state) {
  const Sizes s = sizes();
  Simulation mirror = busy_mirror(s);
  const vexa_net::ServerMsg message = busy_snapshot(s);
  const GameSync& sync = std::get<vexa_net::ServerMsg::Snapshot>(message.value).sync;
  mirror.apply_sync(sync);  // the first snapshot seats the players and sets the overrides
  for (auto _ : state) {
    mirror.apply_sync(sync);
    benchmark::DoNotOptimize(mirror.landscape_generation);
  }
  state.counters["overrides"] = static_cast<double>(mirror.landscape_overrides.size());
}

void BM_DecodeSnapshot(benchmark::State& state) {
  const vexa_net::ServerMsg original = busy_snapshot(sizes());
  const auto bytes = vexa_net::encode_server_msg(original).value();
  vexa_net::ServerMsg message;
  for (auto _ : state) {
    if (!vexa_net::decode_server_msg_into(bytes, message)) state.SkipWithError("the snapshot does not decode");
    benchmark::DoNotOptimize(message);
  }
  if (!(message == original)) state.SkipWithError("the decoded snapshot differs");
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_ApplySync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
