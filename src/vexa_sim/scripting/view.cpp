/*
 * Fills the `View` that script reading functions consult, from a `Simulation`. The header
 * functions set the scalar fields (scope, prefix, time, phase, round, landscape, randomness,
 * gravity) right away. `load` fills one group of maps on request, and each group loader clears its
 * maps before filling, so a reload replaces the old contents. `reset` records the source and
 * clears `filled_` when a simulation is given. The departing player from the source is added to
 * the players and data groups even though the runtime no longer lists them in the area.
 */
#include "vexa_sim/scripting/view.hpp"

#include <algorithm>

#include "vexa_core/names.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_physics/physics_world.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

namespace {

// A missing area, no team, or an index past the area's teams gives no name.
std::optional<std::string> team_name(const game::Area* area, std::optional<std::size_t> team) {
  if (area == nullptr || !team || *team >= area->teams.size()) return std::nullopt;
  return area->teams[*team].name;
}

InventoryView inventory_of(const game::PlayerInfo& info) {
  InventoryView view;
  view.slots.reserve(info.inventory.size());
  for (const game::InventorySlot& slot : info.inventory) view.slots.emplace_back(slot.kind, slot.count);
  // The selected index is copied unchecked; readers such as `held_item` check it against the slot
  // count.
  view.selected = info.selected_slot;
  return view;
}

}  // namespace

// A scope with no area keeps these defaults: no time left, phase "playing", round 0.
void fill_area_header(View& view, const Simulation& simulation, Scope scope) {
  view.scope = scope;
  view.prefix = instance_prefix(simulation, scope);
  view.tick = simulation.tick;
  view.time = vexa_core::time::seconds_from_ticks(simulation.tick);
  view.time_left.reset();
  view.phase = "playing";  // outside any area
  view.round = 0;
  const game::Area* area = simulation.runtime.area(scope);
  if (area == nullptr) return;
  if (area->deadline) {
    // A deadline already passed gives 0 rather than wrapping the unsigned subtraction.
    const std::uint64_t left = *area->deadline > simulation.tick ? *area->deadline - simulation.tick : 0;
    view.time_left = vexa_core::time::seconds_from_ticks(left);
  }
  view.phase = std::string(vexa_core::name_of(area->phase));
  view.round = area->generation;
}

void fill_view_header(View& view, const Simulation& simulation, Scope scope) {
  fill_area_header(view, simulation, scope);
  view.landscape = simulation.landscape;
  view.rng = simulation.runtime.rng;
  // The physics y component is negated, so a downward, negative gravity becomes a positive value
  // for the aiming calculation.
  view.gravity = -vexa_physics::PhysicsWorld::gravity.y;
  view.max_health = simulation.runtime.max_health;
}

void View::reset(ViewSource source) {
  source_ = source;
  // With no simulation, the groups already filled stay as they are. `load` dereferences the
  // simulation, so it needs a source that has one.
  if (source.simulation != nullptr) filled_ = 0;
}

void View::load(unsigned group) {
  const Simulation& simulation = *source_.simulation;
  switch (group) {
    case players_group:
      return load_players(simulation);
    case matches_group:
      return load_matches(simulation);
    case game_group:
      return load_game(simulation);
    case area_group:
      return load_area(simulation);
    case data_group:
      return load_data(simulation);
    case characters_group:
      return load_characters(simulation);
    case objects_group:
      return load_objects(simulation);
    // An unknown group loads nothing.
    default:
      return;
  }
}

// `names_` takes every player in the game, while `players_` takes only those whose scope is the
// view's. The departing player goes into both whatever their scope, overwriting any existing
// entry.
void View::load_players(const Simulation& simulation) {
  const game::GameRuntime& runtime = simulation.runtime;
  const game::Area* area = runtime.area(scope);
  players_.clear();
  names_.clear();
  for (const auto& [id, info] : runtime.players) {
    names_[id] = info.name;
    if (info.scope == scope) players_[id] = PlayerView{info.name, team_name(area, info.team), info.score};
  }
  if (const auto* departing = source_.departing) {
    const game::PlayerInfo& info = departing->second;
    players_[departing->first] = PlayerView{info.name, team_name(area, info.team), info.score};
    names_[departing->first] = info.name;
  }
}

// Only arenas with a match become matches, with an empty arena name when the arena has none. A
// player is mapped to a match only while their own area carries a match id.
void View::load_matches(const Simulation& simulation) {
  const game::GameRuntime& runtime = simulation.runtime;
  matches_.clear();
  match_of_.clear();
  for (std::size_t n = 0; n < runtime.arenas.size(); ++n) {
    const game::Area& arena = runtime.arenas[n];
    if (!arena.match_id) continue;
    MatchView& match = matches_[*arena.match_id];
    match.arena = arena.arena.value_or("");
    match.phase = std::string(vexa_core::name_of(arena.phase));
    match.players = simulation.players_in(arena.scope);
  }
  for (const auto& [id, info] : runtime.players) {
    const game::Area* own = runtime.area(info.scope);
    if (own != nullptr && own->match_id) match_of_[id] = *own->match_id;
  }
}

void View::load_game(const Simulation& simulation) {
  arenas_.clear();
  templates_.clear();
  bodies_.clear();
  // Without a game, the three name sets stay empty.
  if (!simulation.game) return;
  for (const auto& entry : simulation.game->arenas) arenas_.insert(entry.first);
  for (const auto& entry : simulation.game->templates) templates_.insert(entry.first);
  for (const auto& entry : simulation.game->bodies) bodies_.insert(entry.first);
}

void View::load_area(const Simulation& simulation) {
  teams_.clear();
  state_.clear();
  const game::Area* area = simulation.runtime.area(scope);
  if (area == nullptr) return;
  for (const game::TeamState& team : area->teams) teams_.emplace(team.name, team.score);
  state_ = area->state;
}

// Data and inventories are taken for every player, not only those in the view's area.
void View::load_data(const Simulation& simulation) {
  player_data_.clear();
  inventory_.clear();
  for (const auto& [id, info] : simulation.runtime.players) {
    player_data_[id] = info.player_data;
    inventory_[id] = inventory_of(info);
  }
  if (const auto* departing = source_.departing) {
    player_data_[departing->first] = departing->second.player_data;
    inventory_[departing->first] = inventory_of(departing->second);
  }
}

// Players absent from `simulation.players` keep only body and vehicle. Health is recorded only
// when the runtime has a maximum health. Breath is recorded only when a limit above 0 applies: the
// player's own limit wins, and otherwise the liquid object's breath is used. For example, no
// player limit and a liquid with breath 10 records breath, while a limit of 0 leaves `breath_of`
// giving nil.
void View::load_characters(const Simulation& simulation) {
  const game::GameRuntime& runtime = simulation.runtime;
  positions_.clear();
  body_of_.clear();
  vehicle_of_.clear();
  liquid_of_.clear();
  breath_of_.clear();
  health_of_.clear();
  for (const auto& [id, info] : runtime.players) {
    body_of_[id] = info.body_name;
    if (info.seat) {
      if (auto name = simulation.name_of(info.seat->vehicle)) vehicle_of_[id] = bare_name(simulation, scope, *name);
    }
    const auto slot = simulation.players.find(id);
    if (slot == simulation.players.end()) continue;
    if (const Character* character = simulation.world.entities.get<Character>(slot->second.character)) {
      positions_[id] = character->state.position;
    }
    if (runtime.max_health) health_of_[id] = info.health;
    if (!info.liquid) continue;
    if (auto name = simulation.name_of(*info.liquid)) liquid_of_[id] = bare_name(simulation, scope, *name);
    float limit = 0;
    if (info.breath_limit) {
      limit = *info.breath_limit;
    } else if (const auto index = runtime.live_by_net_id(*info.liquid)) {
      if (const auto& liquid = runtime.objects[*index].liquid) limit = liquid->breath;
    }
    if (limit > 0) breath_of_[id] = info.breath;
  }
}

// Only objects in the view's scope that are not removed are taken, keyed by their area-local name.
// A door counts as open when any fraction of it is open. A launcher's due tick prefers its
// countdown over its timer.
void View::load_objects(const Simulation& simulation) {
  const game::GameRuntime& runtime = simulation.runtime;
  objects_.clear();
  doors_.clear();
  launchers_.clear();
  zones_.clear();
  driver_of_.clear();
  for (std::size_t index = 0; index < runtime.objects.size(); ++index) {
    const game::RuntimeObject& object = runtime.objects[index];
    if (object.removed || object.scope != scope) continue;
    std::string name = bare_name(simulation, scope, object.name);
    objects_[name] = ObjectView{simulation.live_position(index), object.tags, object.owner};
    if (const auto duration = object.door_duration()) {
      doors_[name] = object.door.fraction(simulation.tick, *duration) > 0;
    }
    if (object.launch) {
      const auto& launch = *object.launch;
      launchers_[name] = LauncherView{launch.countdown_at ? launch.countdown_at : launch.timer_at,
                                      static_cast<std::uint32_t>(launch.queue.size())};
    }
    // Unnamed objects still appear as objects, doors and launchers, but never as zones or driven
    // vehicles.
    if (object.name.empty()) continue;
    if (object.body_def == vexa_game::file::BodyDef::trigger) {
      // A trigger that is also a launcher reports its queue as its players; other triggers report
      // the players inside.
      zones_[name] = object.launch ? object.launch->queue
                                   : std::vector<PlayerId>(object.players_inside.begin(), object.players_inside.end());
    }
    if (object.vehicle) {
      if (const auto driver = object.driver()) driver_of_[name] = *driver;
    }
  }
}

}  // namespace vexa_sim::scripting
