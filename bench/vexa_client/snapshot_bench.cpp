// Handling one busy server snapshot in the game view (decoding it, applying
// its sync record, placing its objects, reconciling the own player with 10
// inputs still pending and buffering it) against decoding it alone, in the
// same run. The snapshot is the busy one of the mirror benchmark: 64 seated
// players, 2,000 moved objects, 500 landscape overrides, the lobby's round;
// its tick grows by one per iteration, as a server's does. VEXA_BENCH_SMOKE=1
// shrinks it.
//
// BM_OwnStateSnapshotsInAFrame: a frame that takes a run of 256 tiny
// own-state snapshots (the built-in game, each a tick newer, acknowledging
// nothing), per message, with 120 inputs pending (`pending_us`) against none
// (`none_us`) in two views of the same run; `ratio` is the one over the other.
// BM_OwnStateSnapshotsAndEffectsInAFrame: the same with 128 of them, each
// followed by a 3-byte effect.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "vexa_client/game/game.hpp"
#include "vexa_client/support/builtin_game_text.hpp"
#include "vexa_client/support/memory_peer.hpp"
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

// The own player's state, standing on the ground with two inputs behind.
vexa_net::PlayerState own_player_state(PlayerId player, NetId character, vexa_core::Vec3 position) {
  vexa_net::PlayerState own;
  own.player = player;
  own.character = character;
  own.input_backlog = 2;
  own.state.position = position;
  own.state.grounded = true;
  own.name = "я";
  return own;
}

// The busy snapshot with the own player standing on the ground among them.
vexa_net::ServerMsg busy_snapshot_with_own_player(const Sizes& s) {
  vexa_net::ServerMsg message = vexa_bench::busy_snapshot(s);
  auto& players = std::get<vexa_net::ServerMsg::Snapshot>(message.value).players;
  players.insert(players.begin(), own_player_state(PlayerId{0}, NetId{299999}, {150, 1, 150}));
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

// An online view of the built-in game fed from memory, `pending` inputs
// waiting at a server that acknowledges none. Its frames take all that is
// queued: the budget's clock stands still.
struct OwnStateView {
  Game game = Game::idle("ws://127.0.0.1:9", {});
  vexa_client::Sender<vexa_client::net::NetEvent> events;
  vexa_client::Receiver<vexa_client::net::native::Bytes> outgoing;
  std::uint64_t tick = 100;

  OwnStateView(const std::string& game_text, std::uint32_t pending) {
    auto peer = vexa_client::testing::make_memory_peer();
    game.connection.emplace(std::move(peer.connection));
    events = std::move(peer.events);
    outgoing = std::move(peer.outgoing);
    game.message_budget.now = [] { return std::chrono::steady_clock::time_point{}; };
    events.push(vexa_client::net::Connected{});
    vexa_net::ServerMsg::Welcome welcome;
    welcome.protocol = vexa_net::PROTOCOL;
    welcome.player = PlayerId{1};
    welcome.game = game_text;
    push(vexa_net::ServerMsg{std::move(welcome)}, 1);
    frame();
    vexa_core::world::PlayerInput forward;
    forward.move = {0.0F, 1.0F};
    for (std::uint32_t seq = 1; seq <= pending; ++seq) game.pending_inputs.emplace_back(seq, forward);
    game.input_seq = pending;
  }

  // Own-state snapshots, each a tick newer.
  void push(vexa_net::ServerMsg message, std::size_t copies) {
    for (std::size_t copy = 0; copy < copies; ++copy) {
      if (auto* snapshot = std::get_if<vexa_net::ServerMsg::Snapshot>(&message.value)) snapshot->tick = ++tick;
      if (auto bytes = vexa_net::encode_server_msg(message)) events.push(vexa_client::net::Data{std::move(*bytes)});
    }
  }
  // Each followed by `paired` when there is one.
  void push_own_states(std::size_t count, const std::optional<vexa_net::ServerMsg>& paired) {
    vexa_net::ServerMsg::Snapshot snapshot;
    snapshot.players.push_back(own_player_state(PlayerId{1}, NetId{0x700001}, {0.0F, 1.0F, 0.0F}));
    const vexa_net::ServerMsg own_state{std::move(snapshot)};
    for (std::size_t copy = 0; copy < count; ++copy) {
      push(own_state, 1);
      if (paired) push(*paired, 1);
    }
  }
  // One frame's messages, no tick run: the pending inputs stay as they are.
  double frame() {
    const auto start = std::chrono::steady_clock::now();
    game.update(0.0F, {});
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    while (outgoing.try_pop()) {
    }
    return seconds;
  }
};

// Frames of 256 messages: own states, or own states each with `paired` after it.
void own_states_in_a_frame(benchmark::State& state, const std::optional<vexa_net::ServerMsg>& paired) {
  constexpr std::size_t run = 256;
  const std::size_t own_states = paired ? run / 2 : run;
  constexpr std::uint32_t many_pending = 120;
  const auto game_text = vexa_client::testing::builtin_game_file_with_scripts();
  if (!game_text) {
    state.SkipWithError(game_text.error().c_str());
    return;
  }
  OwnStateView none(*game_text, 0);
  OwnStateView pending(*game_text, many_pending);
  double none_seconds = 0.0;
  double pending_seconds = 0.0;
  std::size_t messages = 0;
  for (auto _ : state) {
    none.push_own_states(own_states, paired);
    pending.push_own_states(own_states, paired);
    const double a = none.frame();
    const double b = pending.frame();
    none_seconds += a;
    pending_seconds += b;
    messages += run;
    state.SetIterationTime(a + b);
  }
  if (!none.game.own.ready || !pending.game.own.ready || pending.game.pending_inputs.size() != many_pending ||
      pending.game.snapshots.back().tick != pending.tick) {
    state.SkipWithError("the own states were not all taken");
    return;
  }
  const double n = static_cast<double>(std::max<std::size_t>(messages, 1));
  state.counters["none_us"] = none_seconds * 1e6 / n;
  state.counters["pending_us"] = pending_seconds * 1e6 / n;
  if (none_seconds > 0.0) state.counters["ratio"] = pending_seconds / none_seconds;
}

void BM_OwnStateSnapshotsInAFrame(benchmark::State& state) { own_states_in_a_frame(state, std::nullopt); }
void BM_OwnStateSnapshotsAndEffectsInAFrame(benchmark::State& state) {
  own_states_in_a_frame(state, vexa_net::ServerMsg{vexa_net::ServerMsg::ServerEffect{"", std::nullopt}});
}

BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnStateSnapshotsInAFrame)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OwnStateSnapshotsAndEffectsInAFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
