/*
 * Builds three matching pieces for the snapshot benchmarks: a validated game, one server snapshot
 * of it and a client simulation built from that game. busy_game lays the ground, the boxes, the
 * cars and the landscape rocks on grid slots. busy_snapshot names the same ids in the same ranges:
 * boxes 1 to objects, cars from first_vehicle_id and rocks from first_rock_id. busy_mirror builds
 * its simulation from busy_game and registers players 1 to players. When both calls get the same
 * Sizes, every box, car, rock and player id in the snapshot also exists in the mirror.
 */
#pragma once
// The busy world that the snapshot benchmarks follow, one snapshot of it and
// its mirror: a field of kinematic boxes, cars with four seats and landscape
// rocks to override, sized down for smoke runs.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_smoke.hpp"
#include "vexa_core/body/body_params.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_net/server_msg.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_bench {

using vexa_core::Vec3;
using vexa_core::world::GameSync;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;

// One car is made per four players, using players / 4. A count that is not a multiple of four
// leaves the last few players without a seat.
struct Sizes {
  std::uint32_t players;  // four to a vehicle
  std::uint32_t objects;
  std::uint32_t overrides;  // 2/5 hidden, 2/5 passable, 1/5 recoloured
};

// A smoke run gives 2 cars, 100 boxes and 50 rocks. A full run gives 16 cars, 2000 boxes and 500
// rocks.
inline Sizes sizes() { return smoke_run() ? Sizes{8, 100, 50} : Sizes{64, 2000, 500}; }

// The id bases keep the ranges apart. The ground is 0, boxes are 1 to objects (at most 2000) and
// characters start at 300000, so rocks stay below that while there are fewer than 100000
// overrides.
constexpr std::uint32_t first_vehicle_id = 100000;
constexpr std::uint32_t first_rock_id = 200000;
constexpr std::uint32_t state_keys = 20;

// Fills only the name, id, placement and body. Behaviors stay empty for the caller to add.
inline ObjectSpec spec(std::string name, std::uint32_t id, Vec3 position, Vec3 size, BodyDef body) {
  ObjectSpec object;
  object.name = std::move(name);
  object.id = NetId{id};
  object.placement.translation = position;
  object.placement.scale = size;
  object.body = body;
  return object;
}

// Places 40 slots per row along x, then moves to the next row along z, always at height 0.5. For
// example, n = 85 with gap 3 gives x = 5 * 3 = 15 and z = 2 * 3 = 6.
inline Vec3 grid(std::uint32_t n, float gap) {
  return {static_cast<float>(n % 40) * gap, 0.5F, static_cast<float>(n / 40) * gap};
}

inline vexa_game::validate::Game busy_game(const Sizes& s) {
  vexa_game::validate::Game game;
  game.teams = {{"красные", {1, 0, 0}}, {"синие", {0, 0, 1}}};
  game.objects.push_back(spec("земля", 0, {100, -0.5F, 100}, {400, 1, 400}, BodyDef::static_));
  for (std::uint32_t n = 0; n < s.objects; ++n) {
    game.objects.push_back(spec("ящик " + std::to_string(n), n + 1, grid(n, 3), {1, 1, 1}, BodyDef::kinematic));
  }
  vexa_core::body::BodyParams car;
  car.kind = vexa_core::body::BodyKind::Car;
  car.collider = vexa_core::body::Collider::box({1, 0.5F, 2});
  // Four seat offsets are given, and only the first has its flag set. Every car shares this one
  // behaviour value.
  const Behavior vehicle{Behavior::Vehicle{
      {{{-0.5F, 0.5F, 0.5F}, true}, {{0.5F, 0.5F, 0.5F}, false}, {{-0.5F, 0.5F, -1}, false}, {{0.5F, 0.5F, -1}, false}},
      car}};
  for (std::uint32_t n = 0; n < s.players / 4; ++n) {
    ObjectSpec object = spec("машина " + std::to_string(n), first_vehicle_id + n, grid(n, 8), {2, 1, 4},
                             BodyDef::kinematic);
    object.behaviors.push_back(vehicle);
    game.objects.push_back(std::move(object));
  }
  auto landscape = std::make_shared<vexa_game::landscape::Landscape>();
  for (std::uint32_t n = 0; n < s.overrides; ++n) {
    vexa_game::landscape::LandscapeObject rock;
    rock.id = NetId{first_rock_id + n};
    rock.position = grid(n, 2.5F);
    rock.size = {0.8F, 0.8F, 0.8F};
    // Every rock is inserted with std::nullopt as the first argument.
    landscape->insert(std::nullopt, rock);
  }
  game.landscape = landscape;
  // The far and coarse sets are left empty.
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  return game;
}

// One snapshot of the busy world: every object moved with a scripted move,
// every player seated, the overrides, the lobby's round and two launch zones.
inline vexa_net::ServerMsg busy_snapshot(const Sizes& s) {
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = 1000;
  GameSync& sync = snapshot.sync;
  for (std::uint32_t n = 0; n < s.objects; ++n) {
    const Vec3 at = grid(n, 3);
    vexa_core::world::Transform pose;
    pose.translation = {at.x, at.y + 0.5F, at.z};
    snapshot.moved.emplace_back(NetId{n + 1}, pose);
    // Each motion runs from the box's grid slot to the pose lifted by 0.5. Its two ticks, 990 and
    // 1050, bracket the snapshot's tick 1000.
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
    // Car n seats players 4n + 1 to 4n + 4 in seats 0 to 3. For example, car 1 holds players 5 to
    // 8.
    for (std::uint8_t seat = 0; seat < 4; ++seat) vehicle.occupants.emplace_back(PlayerId{4 * n + seat + 1}, seat);
    sync.vehicles.push_back(std::move(vehicle));
  }
  for (std::uint32_t n = 0; n < s.overrides; ++n) {
    const NetId rock{first_rock_id + n};
    // Overrides cycle by n % 5, so 500 of them split into 200 hidden, 200 passable and 100
    // recoloured. For example, n = 7 gives 2, which is passable.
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
    // Keys run from "ключ 100" to "ключ 119", so every suffix has three digits.
    lobby.state.emplace_back("ключ " + std::to_string(100 + key), Scalar::number(key));
  }
  sync.areas.push_back(std::move(lobby));
  sync.launchers = {{NetId{1}, 1100, 3}, {NetId{2}, std::nullopt, 1}};
  return vexa_net::ServerMsg{std::move(snapshot)};
}

// The mirror with its own player 0 near the rocks, so that their chunk and
// bodies are loaded, and game data for the server's players.
inline vexa_sim::Simulation busy_mirror(const Sizes& s) {
  vexa_sim::Simulation mirror = vexa_sim::Simulation::from_game(busy_game(s), 0, false);
  mirror.add_player(PlayerId{0}, "я");
  for (std::uint32_t n = 1; n <= s.players; ++n) mirror.runtime.players[PlayerId{n}].name = "игрок";
  mirror.step();
  return mirror;
}

}  // namespace vexa_bench
