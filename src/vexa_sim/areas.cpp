// (Re)building an area from the game, spawner placement, and moving a player
// from one area into another.

#include <algorithm>
#include <cmath>

#include "vexa_sim/random.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_game::file::BodyDef;
using vexa_game::validate::Behavior;

// A spawner copy gives up looking for free room after this many candidates.
constexpr int spawn_attempts = 30;
// Room kept free around a spawner copy, metres.
constexpr float spawn_clearance = 0.3F;

// Only these three body kinds keep spawner copies away; objects with any other body definition do
// not.
bool blocks_spawns(BodyDef body) {
  return body == BodyDef::static_ || body == BodyDef::dynamic || body == BodyDef::kinematic;
}

// A box test on each axis: centres closer than half the two sizes plus the clearance. The last
// term lets a candidate whose bottom is at or above the other's top pass. Other at y 0, height 1
// (top 0.5), candidate height 1: at y 1.0 its bottom is 0.5 and it is free; at y 0.9 its bottom is
// 0.4 and it is blocked.
bool overlaps(Vec3 candidate, Vec3 size, Vec3 centre, Vec3 other_size) {
  return std::abs(candidate.x - centre.x) <= (other_size.x + size.x) * 0.5F + spawn_clearance &&
         std::abs(candidate.y - centre.y) <= (other_size.y + size.y) * 0.5F + spawn_clearance &&
         std::abs(candidate.z - centre.z) <= (other_size.z + size.z) * 0.5F + spawn_clearance &&
         candidate.y - size.y * 0.5F < centre.y + other_size.y * 0.5F;
}

}  // namespace

// Rebuilds one area: removes its objects, resets its state, timers, teams and phase, spawns its
// objects, links their references, places spawner copies, and resets and respawns its players.
// Without a loaded game it does nothing.
void Simulation::build_area(Scope scope, std::uint32_t generation) {
  if (!game) return;
  const vexa_game::validate::Game& source = *game;
  const bool arena = !scope.is_lobby();
  const std::uint32_t instance_index = scope.arena_index().value_or(0);

  // Take the area's objects out; the others keep their order.
  std::vector<game::RuntimeObject> kept;
  kept.reserve(runtime.objects.size());
  // Objects of other scopes move to kept in order. For each of this area's objects, occupants are
  // unseated, the body and entity are removed, and its colour and pending door closings, keyed by
  // net id, are dropped.
  for (game::RuntimeObject& object : runtime.objects) {
    if (object.scope != scope) {
      kept.push_back(std::move(object));
      continue;
    }
    if (object.vehicle) {
      for (const auto& occupant : object.vehicle->occupants) {
        if (occupant) unseat_player(*occupant);
      }
    }
    if (object.body) physics.remove_body(*object.body);
    if (!object.removed) despawn_entity(object.entity);
    runtime.colours.erase(object.net_id);
    std::erase_if(runtime.door_closings, [&](const game::DoorClosing& closing) { return closing.door == object.net_id; });
  }
  runtime.objects = std::move(kept);
  // Positions of the kept objects have shifted, so the index is rebuilt before anything looks
  // objects up again.
  runtime.reindex();

  std::vector<game::TeamState> teams;
  teams.reserve(source.teams.size());
  // Teams come fresh from the game with score 0.
  for (const auto& team : source.teams) teams.push_back(game::TeamState{team.name, team.color, 0});

  std::vector<vexa_game::validate::ObjectSpec> specs;
  std::vector<vexa_game::validate::Spawn> spawns;
  std::string name_prefix;
  // An arena takes the objects of its instance, and its spawns only when the instance's arena is
  // listed in the game; the lobby uses the game's own lists.
  if (arena) {
    if (instance_index >= instances.size()) return;
    const auto& instance = instances[instance_index];
    specs = source.instance_objects(instance);
    if (source.arenas.contains(instance.arena)) spawns = source.instance_spawns(instance);
    name_prefix = instance.prefix;
    if (instance_index >= runtime.arenas.size()) return;
  } else {
    specs = source.objects;
    spawns = source.spawns;
    if (!runtime.lobby) return;
  }

  game::Area& area = *runtime.area(scope);
  area.generation = generation;
  area.state.clear();
  area.timers.clear();
  area.teams = std::move(teams);
  // An area with a round starts Waiting, others start Playing; any deadline is cleared.
  area.phase = area.round ? vexa_core::world::RoundPhase::Waiting : vexa_core::world::RoundPhase::Playing;
  area.deadline.reset();

  // spawned maps each spec position to its runtime object index, or stays empty when spawn_object
  // gave none.
  std::vector<std::optional<std::size_t>> spawned(specs.size());
  for (std::size_t n = 0; n < specs.size(); ++n) {
    if (auto index = spawn_object(specs[n], specs[n].placement, true, specs[n].id.value, scope)) spawned[n] = *index;
  }
  // References name objects by their position in this build's list.
  const auto referenced = [&](std::size_t position) -> std::optional<NetId> {
    // An out-of-range position gives no reference; a spec that did not spawn still yields its
    // declared id.
    if (position >= specs.size()) return std::nullopt;
    return spawned[position] ? runtime.objects[*spawned[position]].net_id : specs[position].id;
  };
  // Links are set in a second pass, after every spec has spawned, so an object can point at one
  // later in the list, such as a plate at position 0 activating position 5.
  for (const auto& index : spawned) {
    if (!index) continue;
    game::RuntimeObject& object = runtime.objects[*index];
    for (const Behavior& behavior : object.behaviors) {
      if (const auto* plate = std::get_if<Behavior::PressurePlate>(&behavior.value)) {
        object.activates = referenced(plate->activates);
      } else if (const auto* button = std::get_if<Behavior::Button>(&behavior.value)) {
        // A button without a target keeps whatever activates already held.
        if (button->activates) object.activates = referenced(*button->activates);
      } else if (const auto* launcher = std::get_if<Behavior::Launcher>(&behavior.value)) {
        if (const auto* start = std::get_if<vexa_game::validate::LaunchStart::Button>(&launcher->start.value)) {
          object.launch_button = referenced(start->object);
        }
      }
    }
  }

  // Spawner copies are placed only by an authoritative simulation and only if the game has
  // templates. They come after the fixed objects, so those objects already count as obstacles.
  if (authoritative && !source.templates.empty()) free_positions(spawns, scope, instance_index, generation, name_prefix);

  // Players of this area lose score, player data, inventory and selected slot, then respawn.
  for (auto& [id, info] : runtime.players) {
    if (info.scope != scope) continue;
    info.score = 0;
    info.player_data.clear();
    info.inventory.clear();
    info.selected_slot.reset();
    respawn(id);
  }
  physics.step();
}

// Checks runtime objects of every scope, not just one area, then the solid landscape objects in
// the chunks around the candidate's cell.
bool Simulation::spawn_candidate_blocked(Vec3 candidate, Vec3 size) const {
  for (const game::RuntimeObject& object : runtime.objects) {
    if (blocks_spawns(object.body_def) &&
        overlaps(candidate, size, object.placement.translation, object.placement.scale)) {
      return true;
    }
  }
  for (const ChunkKey key : landscape->around(cell_of(candidate), 1)) {
    const auto* chunk = landscape->chunk(key);
    if (chunk == nullptr) continue;
    for (const LandscapeObject& object : chunk->objects) {
      if (object.solid && overlaps(candidate, size, object.position, object.size)) return true;
    }
  }
  return false;
}

void Simulation::free_positions(const std::vector<vexa_game::validate::Spawn>& spawns, Scope scope,
                                std::uint32_t instance_index, std::uint32_t generation,
                                const std::string& name_prefix) {
  // The draw state depends only on seed, generation, arena flag and instance index, so the same
  // inputs place the same copies. One sequence serves all spawns in order, so an extra copy shifts
  // every later placement.
  std::uint64_t state = spawner_state(seed, generation, !scope.is_lobby(), instance_index);
  for (const auto& spawn : spawns) {
    const auto found = game->templates.find(spawn.template_name);
    // Unknown templates are skipped before any draw is taken.
    if (found == game->templates.end()) continue;
    const vexa_game::validate::ObjectSpec& template_spec = found->second;
    const Vec3 size = template_spec.placement.scale;
    const Vec3 a = spawn.area[0];
    const Vec3 b = spawn.area[1];
    for (std::uint32_t k = 1; k <= spawn.count; ++k) {
      Vec3 candidate;
      // Each attempt takes three draws and places the candidate between corners a and b on each
      // axis. After 30 blocked attempts the last candidate is used anyway.
      for (int attempt = 0; attempt < spawn_attempts; ++attempt) {
        const float u1 = spawner_draw(state);
        const float u2 = spawner_draw(state);
        const float u3 = spawner_draw(state);
        candidate = Vec3{a.x + u1 * (b.x - a.x), a.y + u2 * (b.y - a.y), a.z + u3 * (b.z - a.z)};
        if (!spawn_candidate_blocked(candidate, size)) break;
      }
      // Only the name and translation differ from the template; the copy is spawned with no id and
      // its result is ignored.
      vexa_game::validate::ObjectSpec copy = template_spec;
      // "{template} {k}" in the lobby, behind the instance's prefix in an arena.
      copy.name = name_prefix + spawn.template_name + " " + std::to_string(k);
      copy.placement.translation = candidate;
      (void)spawn_object(copy, copy.placement, false, 0, scope);
    }
  }
}

// Does nothing for an unknown player or one already in target. The snapshot is taken before any
// change, so PlayerLeave describes the player as they were in the old scope.
void Simulation::enter_scope(PlayerId player, Scope target, game::Carry carry) {
  auto* found = runtime.known_player(player);
  if (found == nullptr || found->scope == target) return;
  const Scope old_scope = found->scope;
  auto before = std::make_shared<const game::PlayerInfo>(*found);

  unseat_player(player);
  runtime.emit(old_scope, game::events::PlayerLeave{player, std::move(before)});
  if (!carry.body && runtime.players[player].body_name != game::walker_body_name) {
    (void)set_body_named(player, game::walker_body_name);
  }
  const std::optional<std::size_t> team = runtime.smallest_team(target);

  game::PlayerInfo& info = runtime.players[player];
  info.scope = target;
  info.pose.reset();
  info.team = team;
  // Score, inventory and health survive only when carry asks for them; spawn and traits are always
  // reset.
  if (!carry.score) info.score = 0;
  if (!carry.inventory) {
    info.inventory.clear();
    info.selected_slot.reset();
  }
  info.spawn.reset();
  info.traits.speed = 1.0F;
  info.traits.jump = 1.0F;
  info.traits.swim.reset();
  info.traits.dive.reset();
  info.traits.frozen = false;

  const game::Area* area = runtime.area(target);
  if (team && area != nullptr) {
    if (const auto slot = players.find(player); slot != players.end()) {
      if (auto* primitive = world.entities.get<vexa_core::world::Primitive>(slot->second.character)) {
        // Colours the character in its new team's colour, as set_team does.
        primitive->color = area->teams[*team].colour;
      }
    }
  }
  // Health is refilled only when the game has health.
  if (!carry.health && runtime.max_health) info.health = *runtime.max_health;

  vexa_core::world::CharacterState state;
  // A missing area puts the player at the origin. PlayerJoin is emitted only after the position is
  // set.
  state.position = area != nullptr ? area->spawn_point(player.value) : Vec3{};
  set_player_state(player, state);
  runtime.emit(target, game::events::PlayerJoin{player, info.name});
}

}  // namespace vexa_sim
