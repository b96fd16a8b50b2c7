#pragma once
// Small games built in code for the simulation tests: a lobby with a few
// objects and templates, and one arena placed in a slot at x = 100.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vexa_game/validate/game.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::testing {

using vexa_core::Vec3;
using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;
using vexa_game::validate::ObjectSpec;

inline ObjectSpec object(std::string name, std::uint32_t id, Vec3 position, Vec3 size = {1, 1, 1},
                         BodyDef body = BodyDef::static_, std::vector<Behavior> behaviors = {}) {
  ObjectSpec spec;
  spec.name = std::move(name);
  spec.id = vexa_core::world::NetId{id};
  spec.placement.translation = position;
  spec.placement.scale = size;
  spec.body = body;
  spec.behaviors = std::move(behaviors);
  return spec;
}

inline Behavior door(Vec3 offset, std::uint32_t duration) { return Behavior{Behavior::Door{offset, duration}}; }
inline Behavior platform(Vec3 to, std::uint32_t period) { return Behavior{Behavior::MovingPlatform{to, period}}; }

inline void set_empty_landscape(vexa_game::validate::Game& game) {
  game.landscape = std::make_shared<const vexa_game::landscape::Landscape>();
  game.far = std::make_shared<const vexa_game::landscape::Landscape>();
  game.coarse = std::make_shared<const std::vector<vexa_game::landscape::LandscapeObject>>();
}

// Lobby: a floor, a door, a platform and a plate that opens the door; two
// teams; templates "ящик" (static) and "искра" (trigger, lives 360 ticks).
// Arena "поле" in one slot at x = 100 with square bounds, a wall and a spawner.
inline vexa_game::validate::Game small_game() {
  vexa_game::validate::Game game;
  game.name = "тест";
  game.teams = {{"красные", {1, 0, 0}}, {"синие", {0, 0, 1}}};
  game.objects = {object("пол", 0, {0, -0.5F, 0}, {40, 1, 40}),
                  object("дверь", 1, {5, 1, 0}, {2, 2, 0.2F}, BodyDef::kinematic, {door({0, 2, 0}, 90)}),
                  object("лифт", 2, {8, 0.2F, 2}, {2, 0.4F, 2}, BodyDef::kinematic, {platform({8, 4.2F, 2}, 480)}),
                  object("плита", 3, {0, 0, 5}, {2, 0.2F, 2}, BodyDef::trigger,
                         {Behavior{Behavior::PressurePlate{1, 1}}})};
  ObjectSpec crate = object("", 0, {}, {1, 1, 1});
  ObjectSpec spark = object("", 0, {}, {0.5F, 0.5F, 0.5F}, BodyDef::trigger);
  spark.lifetime = 360;
  game.templates.emplace("ящик", crate);
  game.templates.emplace("искра", spark);
  game.spawns = {{"ящик", 3, {Vec3{-10, 0.5F, -10}, Vec3{10, 0.5F, 10}}}};
  set_empty_landscape(game);

  vexa_game::validate::ArenaSpec arena;
  arena.name = "поле";
  arena.objects = {object("стена", 0, {0, 1, 5}, {4, 2, 0.5F})};
  arena.bounds = vexa_game::validate::Bounds{{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, 0, 20};
  arena.spawns = {{"ящик", 2, {Vec3{-5, 0.5F, -5}, Vec3{5, 0.5F, 5}}}};
  arena.min_players = 1;
  arena.max_players = 8;
  game.arenas.emplace("поле", arena);
  vexa_core::world::Transform slot;
  slot.translation = {100, 0, 0};
  game.instances = {vexa_game::validate::InstanceSpec::make("поле", 0, slot)};
  return game;
}

}  // namespace vexa_sim::testing
