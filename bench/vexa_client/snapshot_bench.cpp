// Handling one busy server snapshot in the game view (decoding it, applying
// its sync record, placing its objects, reconciling the own player with 10
// inputs still pending and buffering it) against decoding it alone, in the
// same run. The snapshot is the busy one of the mirror benchmark: 64 seated
// players, 2,000 moved objects, 500 landscape overrides, the lobby's round;
// its tick grows by one per iteration, as a server's does. VEXA_BENCH_SMOKE=1
// shrinks it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <utility>

#include "vexa_client/game/game.hpp"
#include "vexa_net/message_codec.hpp"
#include "busy_game.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_client::game::Game;
using vexa_client::game::Status;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_bench::busy_mirror;
using vexa_bench::Sizes;
using vexa_bench::sizes;

// The busy snapshot with the own player standing on the ground among them.
vexa_net::ServerMsg busy_snapshot_with_own_player(const Sizes& s) {
  vexa_net::ServerMsg message = vexa_bench::busy_snapshot(s);
  vexa_net::PlayerState own;
  own.player = PlayerId{0};
  own.character = NetId{299999};
  own.input_backlog = 2;
  own.state.position = {150, 1, 150};
  own.state.grounded = true;
  own.name = "я";
  auto& players = std::get<vexa_net::ServerMsg::Snapshot>(message.value).players;
  players.insert(players.begin(), std::move(own));
  return message;
}

constexpr std::uint32_t pending = 10;

// An online game view mirroring the busy world, its own player 10 inputs
// ahead of the server.
Game busy_view(const Sizes& s) {
  Game game = Game::standby();
  game.sim = busy_mirror(s);
  game.own_id = PlayerId{0};
  game.status.value = Status::Online{};
  vexa_core::world::PlayerInput forward;
  forward.move = {0.0F, 1.0F};
  for (std::uint32_t seq = 1; seq <= pending; ++seq) game.pending_inputs.emplace_back(seq, forward);
  game.input_seq = pending;
  return game;
}

void BM_DecodeSnapshot(benchmark::State& state) {
  const auto bytes = vexa_net::encode_server_msg(busy_snapshot_with_own_player(sizes())).value();
  vexa_net::ServerMsg message;
  for (auto _ : state) {
    if (!vexa_net::decode_server_msg_into(bytes, message)) state.SkipWithError("the snapshot does not decode");
    benchmark::DoNotOptimize(message);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_HandleSnapshot(benchmark::State& state) {
  const Sizes s = sizes();
  const auto bytes = vexa_net::encode_server_msg(busy_snapshot_with_own_player(s)).value();
  Game game = busy_view(s);
  vexa_net::ServerMsg message;
  std::uint64_t tick = 1000;
  for (auto _ : state) {
    if (!vexa_net::decode_server_msg_into(bytes, message)) state.SkipWithError("the snapshot does not decode");
    std::get<vexa_net::ServerMsg::Snapshot>(message.value).tick = ++tick;
    game.handle(message);
    benchmark::DoNotOptimize(game.own.position);
  }
  if (game.pending_inputs.size() != pending || !game.own.ready || game.snapshots.empty()) {
    state.SkipWithError("the snapshot was not reconciled");
    return;
  }
  state.counters["objects"] = static_cast<double>(game.snapshots.back().objects.size());
}

BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
