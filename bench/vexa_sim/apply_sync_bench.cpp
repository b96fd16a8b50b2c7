// Applying one busy server snapshot to a mirror against decoding the same
// snapshot from its bytes, measured in the same run. The snapshot carries 64
// players (their states, and all of them seated in 16 vehicles), 2,000 moved
// objects (their poses, and a scripted move for each) and 500 landscape
// overrides (hidden, passable and recoloured rocks), plus the lobby's round
// with 20 state keys. The same snapshot is applied again and again, as a
// server that changes little sends it. VEXA_BENCH_SMOKE=1 shrinks it.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexa_net/message_codec.hpp"
#include "busy_game.hpp"
#include "vexa_sim/simulation.hpp"

namespace {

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
