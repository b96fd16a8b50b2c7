// Speed of the message codec against a memcpy of the same bytes: a large
// snapshot (64 players with full states, 2,000 moved objects, a busy sync
// record) and one client input, each encoded into a reused buffer and decoded
// into a reused message, as the client does every tick; and a welcome with a
// 16 MiB game file decoded afresh, as the network thread checks that a welcome
// decodes before it voids what is queued, against a copy of its bytes (the
// thread copies every message it reads once already). With
// VEXA_BENCH_SMOKE=1 the messages shrink so that the smoke run stays fast.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "vexa_net/message_codec.hpp"

namespace {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;


// The player's optional parts are filled in (data, inventory, held item, pose, breath, health,
// scope), so their encoding and decoding are part of what is measured.
vexa_net::PlayerState full_player(std::uint32_t index) {
  vexa_net::PlayerState state;
  state.player = PlayerId{index};
  // Character ids are 4194304 + index, matching the object ids built in large_snapshot, so each
  // player's character also appears among the objects.
  state.character = NetId{4194304 + index};
  state.acked_input = 100000 + index;
  state.input_backlog = 2;
  state.state.position = {1.5F * static_cast<float>(index), 2.0F, -3.5F};
  state.state.vertical_speed = -1.0F;
  state.state.grounded = true;
  state.state.platform = NetId{77};
  state.state.heading = 0.3F;
  state.state.velocity = {0.5F, -0.25F};
  state.name = "Игрок номер " + std::to_string(index);
  state.team = static_cast<std::uint8_t>(index % 2);
  state.score = static_cast<std::int32_t>(index * 10);
  state.data = {{"coins", Scalar::number(12.5)},
                {"level", Scalar::number(3)},
                {"vip", Scalar::boolean(true)},
                {"title", Scalar::text("рыцарь")}};
  state.inventory = {{"key", 2}, {"arrow", 30}, {"bow", 1}};
  state.slot = 1;
  vexa_core::world::HeldItem held;
  held.size = {0.2F, 1.0F, 0.2F};
  held.needs = "arrow";
  held.hold = vexa_core::world::HoldStyle::Bow;
  state.held = held;
  state.swim = true;
  state.aim_yaw = 1.0F;
  state.aim_pitch = -0.2F;
  state.pose = vexa_net::PoseStart{"wave", 123456};
  state.breath = vexa_net::Breath{3.0F, 10.0F};
  state.health = vexa_net::Health{75.0F, 100.0F};
  state.scope = Scope::arena(index % 8);
  return state;
}

// The smoke run shrinks only the player and moved-object counts. The sync record keeps its fixed
// size: 9 areas, 100 entries in each id list and 20 in each door, launcher, motion and vehicle
// list.
vexa_net::ServerMsg large_snapshot(bool smoke) {
  const std::uint32_t players = smoke ? 4 : 64;
  const std::uint32_t moved = smoke ? 50 : 2000;
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = 1234567;
  for (std::uint32_t index = 0; index < moved; ++index) {
    const float at = static_cast<float>(index);
    // Moved ids start 1000 above the character ids, so the two sets stay apart while there are at
    // most 1000 players.
    snapshot.moved.push_back(
        {NetId{4194304 + 1000 + index},
         vexa_core::world::Transform{{at, 1.0F, -at}, {0.0F, 0.38F, 0.0F, 0.92F}, {1.0F, 1.0F, 1.0F}}});
  }
  for (std::uint32_t index = 0; index < players; ++index) snapshot.players.push_back(full_player(index));
  for (std::uint32_t index = 0; index < players; ++index) {
    vexa_net::ObjectState object;
    object.id = NetId{4194304 + index};
    object.kind = vexa_core::world::ObjectKind::character(PlayerId{index});
    object.name = "объект";
    object.rig = "humanoid";
    snapshot.objects.push_back(object);
  }
  auto& sync = snapshot.sync;
  for (std::uint32_t index = 0; index < 9; ++index) {
    vexa_core::world::AreaSync area;
    // Index 0 is the lobby, and indices 1 to 8 map to arenas 0 to 7.
    area.scope = index == 0 ? Scope::lobby() : Scope::arena(index - 1);
    area.match_id = index;
    area.generation = 4;
    area.phase = vexa_core::world::RoundPhase::Playing;
    area.deadline = 999999;
    area.team_scores = {12, 7};
    area.state = {{"left", Scalar::number(3)}, {"boss", Scalar::text("дракон")}};
    sync.areas.push_back(area);
  }
  for (std::uint32_t index = 0; index < 100; ++index) {
    sync.removed.push_back(NetId{5000000 + index});
    sync.recolored.push_back({NetId{index}, {1.0F, 0.5F, 0.0F}});
    // The hidden, shown and passable ids start 200 apart and each spans 100, so the three lists
    // never share an id.
    sync.hidden.push_back(NetId{1048576 + index});
    sync.shown.push_back(NetId{1048776 + index});
    sync.passable.push_back(NetId{1048976 + index});
  }
  for (std::uint32_t index = 0; index < 20; ++index) {
    sync.doors.push_back({NetId{index}, 0.0F, 1.0F, 1000});
    sync.launchers.push_back({NetId{100 + index}, 1000, 3});
    sync.motions.push_back({NetId{200 + index}, {0.0F, 1.0F, 2.0F}, {3.0F, 4.0F, 5.0F}, 1000, 1060});
    sync.vehicles.push_back({NetId{300 + index}, {1.0F, 0.0F, 1.0F}, 0.0F, 0.0F, 0.0F, 1.0F, {{PlayerId{index}, 0}}});
  }
  return vexa_net::ServerMsg{snapshot};
}

vexa_net::ClientMsg client_input() {
  vexa_core::world::PlayerInput input;
  input.move = {0.6F, 0.8F};
  input.yaw = 1.2F;
  input.pitch = -0.3F;
  input.stick = {0.0F, 1.0F};
  input.jump = true;
  return vexa_net::ClientMsg{vexa_net::ClientMsg::Input{123456, input}};
}

const std::vector<std::uint8_t>& snapshot_bytes() {
  // The snapshot is encoded once and reused by every decode benchmark. Dereferencing assumes the
  // encoding succeeds.
  static const std::vector<std::uint8_t> bytes = *vexa_net::encode_server_msg(large_snapshot(vexa_bench::smoke_run()));
  return bytes;
}

void EncodeSnapshot(benchmark::State& state) {
  const auto message = large_snapshot(vexa_bench::smoke_run());
  // The buffer lives outside the loop, so later iterations can reuse its capacity. After the loop,
  // out.size() is the encoded size used for both counters.
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!vexa_net::encode_server_msg_into(message, out)) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  state.counters["message_bytes"] = static_cast<double>(out.size());
}

void DecodeSnapshot(benchmark::State& state) {
  const auto& bytes = snapshot_bytes();
  // One message is decoded into again and again, as the client does each tick. This lets later
  // decodes reuse what the previous one allocated.
  vexa_net::ServerMsg message;
  for (auto _ : state) {
    if (!vexa_net::decode_server_msg_into(bytes, message)) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(&message);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void MemcpySnapshot(benchmark::State& state) {
  const auto& bytes = snapshot_bytes();
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // ClobberMemory makes the copy count as written, so the compiler cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// This is the same encode-into-a-reused-buffer path as for the snapshot, applied to the small
// client input.
void EncodeInput(benchmark::State& state) {
  const auto message = client_input();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!vexa_net::encode_client_msg_into(message, out)) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void DecodeInput(benchmark::State& state) {
  // The bytes are encoded before the loop, so only decoding is timed.
  const auto bytes = *vexa_net::encode_client_msg(client_input());
  vexa_net::ClientMsg message;
  for (auto _ : state) {
    if (!vexa_net::decode_client_msg_into(bytes, message)) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(&message);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void MemcpyInput(benchmark::State& state) {
  // This baseline copies exactly the bytes that DecodeInput parses.
  const auto bytes = *vexa_net::encode_client_msg(client_input());
  std::vector<std::uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

const std::vector<std::uint8_t>& welcome_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    vexa_net::ServerMsg::Welcome welcome;
    welcome.server = "ws://127.0.0.1:9";
    // The game file is 16 MiB of one repeated byte (64 KiB in the smoke run). Its content does not
    // matter here, only its size.
    welcome.game.assign(vexa_bench::smoke_run() ? 64 * 1024 : 16 * 1024 * 1024, 'x');
    return *vexa_net::encode_server_msg(vexa_net::ServerMsg{welcome});
  }();
  return bytes;
}

void CopyWelcome(benchmark::State& state) {
  const auto& bytes = welcome_bytes();
  for (auto _ : state) {
    // A new vector is built each iteration, so both allocation and copying are timed, matching the
    // network thread's copy of each message it reads.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void DecodeWelcomeAfresh(benchmark::State& state) {
  const auto& bytes = welcome_bytes();
  for (auto _ : state) {
    // Each decode builds a fresh message, including its own copy of the game text. Only whether it
    // succeeds is kept.
    const bool decodes = vexa_net::decode_server_msg(bytes).has_value();
    if (!decodes) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(decodes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Each baseline is registered just before the codec runs it is compared with.
BENCHMARK(MemcpySnapshot);
BENCHMARK(EncodeSnapshot);
BENCHMARK(DecodeSnapshot);
BENCHMARK(MemcpyInput);
BENCHMARK(EncodeInput);
BENCHMARK(DecodeInput);
BENCHMARK(CopyWelcome);
BENCHMARK(DecodeWelcomeAfresh);

}  // namespace
