#pragma once
// The busy world that the snapshot benchmarks follow: a field of kinematic
// boxes, cars with four seats and landscape rocks to override, sized down for
// smoke runs.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_smoke.hpp"
#include "vexa_core/body/body_params.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/game.hpp"

namespace vexa_bench {

using vexa_core::Vec3;
using vexa_core::world::NetId;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;

struct Sizes {
  std::uint32_t players;  // four to a vehicle
  std::uint32_t objects;
  std::uint32_t overrides;  // 2/5 hidden, 2/5 passable, 1/5 recoloured
};

inline Sizes sizes() { return smoke_run() ? Sizes{8, 100, 50} : Sizes{64, 2000, 500}; }

constexpr std::uint32_t first_vehicle_id = 100000;
constexpr std::uint32_t first_rock_id = 200000;
constexpr std::uint32_t state_keys = 20;

inline ObjectSpec spec(std::string name, std::uint32_t id, Vec3 position, Vec3 size, BodyDef body) {
  ObjectSpec object;
  object.name = std::move(name);
  object.id = NetId{id};
  object.placement.translation = position;
  object.placement.scale = size;
  object.body = body;
  return object;
}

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
    landscape->insert(std::nullopt, rock);
  }
  game.landscape = landscape;
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
  return game;
}

}  // namespace vexa_bench
