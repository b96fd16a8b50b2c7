// Handling one busy server snapshot in the game view (decoding it, applying
// its sync record, placing its objects, reconciling the own player with 10
// inputs still pending and buffering it) against decoding it alone, in the
// same run. The snapshot is the busy one of the mirror benchmark: 64 seated
// players, 2,000 moved objects, 500 landscape overrides, the lobby's round;
// its tick grows by one per iteration, as a server's does. VEXA_BENCH_SMOKE=1
// shrinks it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexa_client/game/game.hpp"
#include "vexa_net/message_codec.hpp"
#include "busy_game.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

using vexa_client::game::Game;
using vexa_client::game::Status;
using vexa_core::Vec3;
using vexa_core::world::GameSync;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;
using vexa_sim::Simulation;

using vexa_bench::busy_game;
using vexa_bench::first_rock_id;
using vexa_bench::first_vehicle_id;
using vexa_bench::grid;
using vexa_bench::Sizes;
using vexa_bench::sizes;
using vexa_bench::state_keys;

vexa_net::ServerMsg busy_snapshot(const Sizes& s) {
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = 1000;
  // The own player, standing on the ground among them, 10 inputs behind.
  vexa_net::PlayerState own;
  own.player = PlayerId{0};
  own.character = NetId{299999};
  own.input_backlog = 2;
  own.state.position = {150, 1, 150};
  own.state.grounded = true;
  own.name = "я";
  snapshot.players.push_back(std::move(own));
  GameSync& sync = snapshot.sync;
  for (std::uint32_t n = 0; n < s.objects; ++n) {
    const Vec3 at = grid(n, 3);
    vexa_core::world::Transform pose;
    pose.translation = {at.x, at.y + 0.5F, at.z};
    snapshot.moved.emplace_back(NetId{n + 1}, pose);
    sync.motions.push_back({NetId{n + 1}, at, pose.translation, 990, 1050});
  }
  for (std::uint32_t n = 0; n < s.players; ++n) {
    vexa_net::PlayerState player;
    player.player = PlayerId{n + 1};
    player.character = NetId{300000 + n};
    player.state.position = grid(n, 8);
    player.name = "игрок " + std::to_string(n + 1);
    snapshot.players.push_back(std::move(player));
  }
  for (std::uint32_t n = 0; n < s.players / 4; ++n) {
    vexa_core::world::VehicleSync vehicle{NetId{first_vehicle_id + n}, grid(n, 8), 0.3F, 2, 1, 0, {}};
    for (std::uint8_t seat = 0; seat < 4; ++seat) vehicle.occupants.emplace_back(PlayerId{4 * n + seat + 1}, seat);
    sync.vehicles.push_back(std::move(vehicle));
  }
  for (std::uint32_t n = 0; n < s.overrides; ++n) {
    const NetId rock{first_rock_id + n};
    switch (n % 5) {
      case 0:
      case 1: sync.hidden.push_back(rock); break;
      case 2:
      case 3: sync.passable.push_back(rock); break;
      default: sync.recolored.emplace_back(rock, vexa_core::Rgb{0.2F, 0.4F, 0.6F});
    }
  }
  vexa_core::world::AreaSync lobby;
  lobby.scope = vexa_core::world::Scope::lobby();
  lobby.generation = 1;
  lobby.team_scores = {3, 5};
  for (std::uint32_t key = 0; key < state_keys; ++key) {
    lobby.state.emplace_back("ключ " + std::to_string(100 + key), Scalar::number(key));
  }
  sync.areas.push_back(std::move(lobby));
  sync.launchers = {{NetId{1}, 1100, 3}, {NetId{2}, std::nullopt, 1}};
  return vexa_net::ServerMsg{std::move(snapshot)};
}

// The mirror with its own player 0 near the rocks, so that their chunk and
// bodies are loaded, and game data for the server's players.
Simulation busy_mirror(const Sizes& s) {
  Simulation mirror = Simulation::from_game(busy_game(s), 0, false);
  mirror.add_player(PlayerId{0}, "я");
  for (std::uint32_t n = 1; n <= s.players; ++n) mirror.runtime.players[PlayerId{n}].name = "игрок";
  mirror.step();
  return mirror;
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
  const auto bytes = vexa_net::encode_server_msg(busy_snapshot(sizes())).value();
  vexa_net::ServerMsg message;
  for (auto _ : state) {
    if (!vexa_net::decode_server_msg_into(bytes, message)) state.SkipWithError("the snapshot does not decode");
    benchmark::DoNotOptimize(message);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_HandleSnapshot(benchmark::State& state) {
  const Sizes s = sizes();
  const auto bytes = vexa_net::encode_server_msg(busy_snapshot(s)).value();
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
