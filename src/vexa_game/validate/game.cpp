// The world operations of a validated game: what the simulation asks for each
// world and each arena copy it builds.

#include "vexa_game/validate/game.hpp"

namespace vexa_game::validate {

using vexa_core::Vec3;

namespace {

// Default-constructed placement given to every copy built here for a named world; such a copy
// always has index 0.
const vexa_core::world::Transform identity_placement{};

}  // namespace

std::vector<InstanceSpec> Game::world_instances(std::optional<std::string_view> world) const {
  // The lobby world returns the stored slot copies; a name such as "pit" gives the single copy
  // whose prefix is "pit#0/".
  if (!world) return instances;
  // The name is not looked up: a world of any name has its one copy.
  return {InstanceSpec::make(std::string(*world), 0, identity_placement)};
}

WorldLandscape Game::world_landscape(std::optional<std::string_view> world) const {
  if (!world) return {landscape, far, coarse};
  // An arena name that is not found is not an error: that world gets an empty landscape and empty
  // tiers.
  landscape::Landscape own;
  if (const auto found = arenas.find(*world); found != arenas.end()) {
    const ArenaSpec& arena = found->second;
    const InstanceSpec copy = InstanceSpec::make(arena.name, 0, identity_placement);
    for (const landscape::LandscapeObject& object : arena.scenery) {
      std::optional<std::string> name;
      // Scenery names are keyed by object id; an object without one goes in unnamed, and a named
      // one gets the copy's prefix, so "gate" in arena "pit" becomes "pit#0/gate".
      if (const auto named = arena.scenery_names.find(object.id); named != arena.scenery_names.end()) {
        name = copy.prefix + named->second;
      }
      own.insert(std::move(name), copy.place_scenery(object));
    }
  }
  // Both tiers are taken from `own` before it is moved into its handle at the return; read after
  // the move, they would come from a moved-from landscape.
  auto far_tier = std::make_shared<const landscape::Landscape>(own.far_tier());
  auto coarse_tier = std::make_shared<const std::vector<landscape::LandscapeObject>>(own.coarse_tier());
  return {std::make_shared<const landscape::Landscape>(std::move(own)), std::move(far_tier), std::move(coarse_tier)};
}

std::vector<ObjectSpec> Game::instance_objects(const InstanceSpec& copy) const {
  std::vector<ObjectSpec> placed_objects;
  // An arena that is not found yields an empty list, as in the spawn point and spawner methods
  // below.
  if (const auto found = arenas.find(copy.arena); found != arenas.end()) {
    placed_objects.reserve(found->second.objects.size());
    for (const ObjectSpec& object : found->second.objects) placed_objects.push_back(object.placed(copy));
  }
  return placed_objects;
}

std::vector<Vec3> Game::instance_spawn_points(const InstanceSpec& copy) const {
  std::vector<Vec3> points;
  if (const auto found = arenas.find(copy.arena); found != arenas.end()) {
    for (const Vec3& point : found->second.spawn_points) points.push_back(copy.place(point));
  }
  return points;
}

std::vector<Spawn> Game::instance_spawns(const InstanceSpec& copy) const {
  std::vector<Spawn> placed_spawns;
  if (const auto found = arenas.find(copy.arena); found != arenas.end()) {
    for (const Spawn& spawn : found->second.spawns) placed_spawns.push_back(place_spawn(spawn, copy));
  }
  return placed_spawns;
}

std::optional<Bounds> Game::instance_bounds(const InstanceSpec& copy) const {
  const auto found = arenas.find(copy.arena);
  // None when the arena is unknown or has no bounds of its own.
  if (found == arenas.end() || !found->second.bounds) return std::nullopt;
  return place_bounds(*found->second.bounds, copy);
}

std::optional<vexa_core::character::Rig> Game::rig_named(std::string_view rig_name) const {
  // The transparent comparator of ByName lets the view be looked up without building a string.
  if (const auto found = rigs.find(rig_name); found != rigs.end()) return found->second;
  return vexa_core::character::Rig::builtin(rig_name);
}

}  // namespace vexa_game::validate
