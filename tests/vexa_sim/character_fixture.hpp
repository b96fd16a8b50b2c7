#pragma once
// A world for character tests: a wide floor, a pool with a ledge, lava, an
// acid bath, a car, a kill zone and a jump pad, far enough apart that each
// test meets only what it walks into. No lobby spawn points: player n starts
// at (3 cos 1.1n, 2, 4 + 3 sin 1.1n).

#include <string>
#include <utility>

#include "sim_fixture.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/math/yaw.hpp"

namespace vexa_sim::testing {

using vexa_core::liquid::Harm;
using vexa_core::liquid::LiquidParams;

inline ObjectSpec liquid(std::string name, std::uint32_t id, Vec3 position, Vec3 size, LiquidParams params) {
  ObjectSpec spec = object(std::move(name), id, position, size, BodyDef::liquid);
  spec.liquid = std::pair{std::string("вода"), params};
  return spec;
}

inline LiquidParams water_params() {
  LiquidParams water;
  water.breath = 10.0F;
  water.swim = false;  // players walk on the pool's floor, fully under
  water.dive = false;
  return water;
}

inline Behavior car_behavior() {
  vexa_core::body::BodyParams car;
  car.kind = vexa_core::body::BodyKind::Car;
  car.speed = 20.0F;
  car.accel = 6.0F;
  car.turn = 2.0F;
  car.collider = vexa_core::body::Collider::box({1.0F, 0.5F, 2.0F});
  car.swims = false;
  return Behavior{Behavior::Vehicle{{{{-0.5F, 0.5F, 0.0F}, true}, {{0.5F, 0.5F, -1.0F}, false}}, car}};
}

// Positions inside the pieces of the world.
inline constexpr Vec3 pool_floor{-30.0F, 0.92F, 0.0F};  // standing on the pool's floor, fully under
inline constexpr Vec3 pool_ledge{-27.0F, 4.92F, 0.0F};  // standing on the ledge, 0.98 of 1.8 m under
inline constexpr Vec3 car_at{10.0F, 0.5F, 0.0F};

inline vexa_game::validate::Game character_game() {
  vexa_game::validate::Game game;
  game.name = "персонажи";
  LiquidParams lava;
  lava.harm = Harm::Kill;
  LiquidParams acid;
  acid.harm = Harm::Hurt;
  acid.damage = 10.0F;
  acid.swim = false;
  game.objects = {
      object("пол", 0, {0, -0.5F, 0}, {200, 1, 200}),
      liquid("бассейн", 1, {-30, 2.5F, 0}, {10, 5, 10}, water_params()),
      object("уступ", 2, {-27, 2, 0}, {2, 4, 2}),
      liquid("лава", 3, {-30, 0.5F, 30}, {6, 1, 6}, lava),
      liquid("кислота", 4, {-30, 2.5F, -30}, {10, 5, 10}, acid),
      object("машина", 5, car_at, {2, 1, 4}, BodyDef::kinematic, {car_behavior()}),
      object("пропасть", 6, {30, 1, 30}, {4, 2, 4}, BodyDef::trigger, {Behavior{Behavior::KillZone{}}}),
      object("батут", 7, {30, 0.5F, -30}, {2, 1, 2}, BodyDef::trigger, {Behavior{Behavior::JumpPad{12.0F}}}),
      object("лифт", 8, {0, 0.2F, -20}, {2, 0.4F, 2}, BodyDef::kinematic, {platform({0, 4.2F, -20}, 480)}),
  };
  set_empty_landscape(game);
  return game;
}

// The same world with a closed arena in one slot: a 10 m square around (60, 0, 60).
inline vexa_game::validate::Game character_game_with_arena() {
  auto game = character_game();
  vexa_game::validate::ArenaSpec arena;
  arena.name = "ринг";
  arena.closed = true;
  arena.bounds = vexa_game::validate::Bounds{{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, 0, 10};
  arena.min_players = 1;
  arena.max_players = 8;
  game.arenas.emplace("ринг", arena);
  vexa_core::world::Transform slot;
  slot.translation = {60, 0, 60};
  game.instances = {vexa_game::validate::InstanceSpec::make("ринг", 0, slot)};
  return game;
}

// The index of a live object by name; fails the test when there is none.
inline std::size_t index_of(const Simulation& simulation, std::string_view name) {
  const auto index = simulation.runtime.live_by_name(name);
  EXPECT_TRUE(index) << name;
  return index.value_or(0);
}

inline NetId id_of(const Simulation& simulation, std::string_view name) {
  return simulation.runtime.objects[index_of(simulation, name)].net_id;
}

inline Vec3 position_of(const Simulation& simulation, PlayerId player) {
  return simulation.player_position(player).value_or(Vec3{NAN, NAN, NAN});
}

// The handler names of the queued events, in order.
inline std::vector<std::string_view> event_names(const Simulation& simulation) {
  std::vector<std::string_view> names;
  for (const auto& scoped : simulation.runtime.events) names.push_back(game::handler_name(scoped.event));
  return names;
}

template <class Event>
std::vector<Event> events_of(const Simulation& simulation) {
  std::vector<Event> found;
  for (const auto& scoped : simulation.runtime.events) {
    if (const auto* event = std::get_if<Event>(&scoped.event)) found.push_back(*event);
  }
  return found;
}

}  // namespace vexa_sim::testing
