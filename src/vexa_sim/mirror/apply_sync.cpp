// A client's mirror following its server: one snapshot's synchronisation
// record brings areas, live objects, landscape overrides, doors, scripted
// moves, launch zones and vehicles into line. Nothing is refused or reported;
// what the mirror lacks is skipped. Numbers come from the network, so a value
// that is not finite never replaces a finite one.

#include <algorithm>
#include <array>
#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::AreaSync;
using vexa_core::world::GameSync;
using vexa_core::world::Scalar;

float finite_or(float value, float previous) { return std::isfinite(value) ? value : previous; }
Vec3 finite_or(Vec3 value, Vec3 previous) { return is_finite(value) ? value : previous; }
float open_fraction(float value, float previous) { return std::clamp(finite_or(value, previous), 0.0F, 1.0F); }

// Where a NetId is listed in a snapshot's landscape and object lists: one
// sorted table answers all three with a single search.
constexpr std::uint8_t listed_hidden = 1;
constexpr std::uint8_t listed_shown = 2;
constexpr std::uint8_t listed_passable = 4;
using Listed = std::vector<std::pair<NetId, std::uint8_t>>;

void fill_listed(const GameSync& sync, Listed& listed) {
  listed.clear();
  for (const NetId id : sync.hidden) listed.emplace_back(id, listed_hidden);
  for (const NetId id : sync.shown) listed.emplace_back(id, listed_shown);
  for (const NetId id : sync.passable) listed.emplace_back(id, listed_passable);
  std::ranges::sort(listed);
  // One entry per NetId, holding every list it appears in.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < listed.size(); ++at) {
    if (kept > 0 && listed[kept - 1].first == listed[at].first) {
      listed[kept - 1].second |= listed[at].second;
    } else {
      listed[kept++] = listed[at];
    }
  }
  listed.resize(kept);
}

std::uint8_t listed_in(const Listed& listed, NetId id) {
  const auto found = std::ranges::lower_bound(listed, id, {}, &std::pair<NetId, std::uint8_t>::first);
  return found != listed.end() && found->first == id ? found->second : 0;
}

// A bit per hash of each listed NetId: most objects of a busy world are in no
// list, and one bit test answers that for them without a search.
class ListedFilter {
 public:
  explicit ListedFilter(const Listed& listed) {
    for (const auto& [id, lists] : listed) bits_[slot(id) / 64] |= std::uint64_t{1} << (slot(id) % 64);
  }
  bool may_hold(NetId id) const { return (bits_[slot(id) / 64] >> (slot(id) % 64) & 1U) != 0; }

 private:
  static constexpr std::uint32_t slot_bits = 14;
  static std::uint32_t slot(NetId id) { return (id.value * 0x9E3779B1U) >> (32 - slot_bits); }
  std::array<std::uint64_t, (std::size_t{1} << slot_bits) / 64> bits_{};
};

// Hidden wins over shown; an id in neither keeps its own visibility.
std::optional<bool> mirrored_visibility(std::uint8_t lists) {
  if ((lists & listed_hidden) != 0) return false;
  if ((lists & listed_shown) != 0) return true;
  return std::nullopt;
}

// The area's state equals the record's list entry by entry, in key order.
bool same_state(const std::map<std::string, Scalar>& state, const std::vector<std::pair<std::string, Scalar>>& list) {
  if (state.size() != list.size()) return false;
  auto entry = state.begin();
  for (const auto& [key, value] : list) {
    if (entry->first != key || !(entry->second == value)) return false;
    ++entry;
  }
  return true;
}

void copy_round(game::Area& area, const AreaSync& record) {
  area.phase = record.phase;
  area.deadline = record.deadline;
  area.match_id = record.match_id;
  const std::size_t teams = std::min(area.teams.size(), record.team_scores.size());
  for (std::size_t team = 0; team < teams; ++team) area.teams[team].score = record.team_scores[team];
  if (same_state(area.state, record.state)) return;
  area.state.clear();
  // A key that comes twice keeps its last value.
  for (const auto& [key, value] : record.state) area.state.insert_or_assign(key, value);
}

// A new generation rebuilds the area before its round is copied.
void mirror_areas(Simulation& simulation, const std::vector<AreaSync>& areas) {
  game::GameRuntime& runtime = simulation.runtime;
  for (const AreaSync& record : areas) {
    const auto arena = record.scope.arena_index();
    if (arena ? *arena >= runtime.arenas.size() : !runtime.lobby) continue;
    if (runtime.area(record.scope)->generation != record.generation) {
      simulation.build_area(record.scope, record.generation);
    }
    copy_round(*runtime.area(record.scope), record);
  }
}

// One landscape NetId's override made to follow the lists it is in.
void mirror_lists(Simulation& simulation, NetId id, std::uint8_t lists) {
  auto& overrides = simulation.landscape_overrides;
  const auto found = overrides.find(id);
  const LandscapeOverride old = found == overrides.end() ? LandscapeOverride{} : found->second;
  LandscapeOverride updated = old;
  updated.visible = mirrored_visibility(lists);
  updated.passable = (lists & listed_passable) != 0;
  if (!(updated == old)) ++simulation.landscape_generation;
  if (updated.is_default()) {
    if (found != overrides.end()) overrides.erase(found);
  } else if (found != overrides.end()) {
    found->second = updated;
  } else {
    overrides.emplace(id, updated);
  }
  // Only passability decides whether the object has a body.
  if (updated.passable != old.passable) simulation.refresh_landscape_body(id);
}

// An override keeps visibility and passability only while the server keeps
// listing its NetId. Listed landscape objects first;
// an override no longer listed is looked for only when some is left over.
void mirror_landscape_lists(Simulation& simulation, const Listed& listed, std::vector<NetId>& visited) {
  // An override outlives its chunk's unloading and follows the lists too.
  std::size_t listed_landscape = 0;
  for (const auto& [id, lists] : listed) {
    if (simulation.landscape->get(id) == nullptr && !simulation.landscape_overrides.contains(id)) continue;
    mirror_lists(simulation, id, lists);
    ++listed_landscape;
  }
  // Each of those now has an override that shows or passes.
  const auto mirrored = [](const auto& entry) { return entry.second.visible || entry.second.passable; };
  if (static_cast<std::size_t>(std::ranges::count_if(simulation.landscape_overrides, mirrored)) == listed_landscape) {
    return;
  }
  visited.clear();
  for (const auto& entry : simulation.landscape_overrides) {
    if (mirrored(entry) && listed_in(listed, entry.first) == 0) visited.push_back(entry.first);
  }
  for (const NetId id : visited) mirror_lists(simulation, id, 0);
}

// A server lists doors and moves in its object order, which is the mirror's
// too: while every NetId is unique, the object after the last one found is
// tried before the index.
class ObjectsInOrder {
 public:
  explicit ObjectsInOrder(const game::GameRuntime& runtime)
      : runtime_(runtime), unique_ids_(runtime.by_net_id.size() == runtime.objects.size()) {}

  std::optional<std::size_t> find(NetId id) {
    if (unique_ids_ && next_ < runtime_.objects.size() && runtime_.objects[next_].net_id == id) return next_++;
    const auto found = runtime_.by_net_id.find(id);
    if (found == runtime_.by_net_id.end()) return std::nullopt;
    next_ = found->second + 1;
    return found->second;
  }

 private:
  const game::GameRuntime& runtime_;
  bool unique_ids_;
  std::size_t next_ = 0;
};

// Fractions stay within closed and open.
void mirror_doors(game::GameRuntime& runtime, const std::vector<vexa_core::world::DoorSync>& doors) {
  ObjectsInOrder objects(runtime);
  for (const auto& record : doors) {
    const auto found = objects.find(record.door);
    if (!found) continue;
    game::DoorMotion& door = runtime.objects[*found].door;
    door = game::DoorMotion{record.start, open_fraction(record.from, door.from), open_fraction(record.to, door.to)};
  }
}

void mirror_moves(game::GameRuntime& runtime, const std::vector<vexa_core::world::MotionSync>& motions,
                  std::uint64_t tick) {
  ObjectsInOrder objects(runtime);
  for (const auto& record : motions) {
    const auto found = objects.find(record.object);
    if (!found) continue;
    game::RuntimeObject& object = runtime.objects[*found];
    // An end point that is not finite keeps the running move's, else where the object is now.
    const auto kept = [&](Vec3 value, Vec3 game::ScriptedMove::*end) {
      if (is_finite(value)) return value;
      return object.motion ? (*object.motion).*end : object.position_at(tick);
    };
    const Vec3 from = kept(record.from, &game::ScriptedMove::from);
    const Vec3 to = kept(record.to, &game::ScriptedMove::to);
    object.motion = game::ScriptedMove{record.start, record.end, from, to};
  }
}

// Objects placed from the game file: shown state and passability.
void mirror_file_objects(Simulation& simulation, const Listed& listed) {
  auto& objects = simulation.runtime.objects;
  const ListedFilter filter(listed);
  for (std::size_t index = 0; index < objects.size(); ++index) {
    game::RuntimeObject& object = objects[index];
    if (!object.from_file) continue;
    const bool is_static = object.body_def == vexa_game::file::BodyDef::static_;
    // Unlisted and not mirrored from an earlier snapshot: nothing to change.
    if (!filter.may_hold(object.net_id) && !object.shown && !(is_static && object.passable)) continue;
    const std::uint8_t lists = listed_in(listed, object.net_id);
    const std::optional<bool> mirrored = mirrored_visibility(lists);
    if (mirrored != object.shown) {
      const std::string name = object.name;  // set_visible may not hold a reference into the list
      (void)simulation.set_visible(name, mirrored.value_or(object.visible));
      objects[index].shown = mirrored;
    }
    // Only a static box can be made passable: a server never turns a trigger,
    // a moving platform or a dynamic body into a static box.
    if (is_static) {
      simulation.apply_passable(index, (lists & listed_passable) != 0);
    }
  }
}

// The vehicle's seats as the record lists them: who left is unseated, who
// came is seated. `seated` is scratch.
void mirror_seats(Simulation& simulation, std::size_t index, const vexa_core::world::VehicleSync& record,
                  std::vector<std::pair<PlayerId, std::uint8_t>>& seated) {
  auto& runtime = simulation.runtime;
  seated.clear();
  const auto& occupants = runtime.objects[index].vehicle->occupants;
  for (std::size_t seat = 0; seat < occupants.size() && seat <= 0xFF; ++seat) {
    if (occupants[seat]) seated.emplace_back(*occupants[seat], static_cast<std::uint8_t>(seat));
  }
  for (const auto& pair : seated) {
    if (std::ranges::find(record.occupants, pair) != record.occupants.end()) continue;
    if (runtime.players.contains(pair.first)) {
      simulation.unseat_player(pair.first);
      continue;
    }
    for (auto& occupant : runtime.objects[index].vehicle->occupants) {
      if (occupant == pair.first) occupant.reset();
    }
  }
  for (const auto& pair : record.occupants) {
    if (std::ranges::find(seated, pair) != seated.end()) continue;
    if (runtime.players.contains(pair.first)) simulation.unseat_player(pair.first);
    simulation.seat_player(pair.first, index, pair.second);
  }
}

// The vehicle's pose from the record, unless the own player drives it.
void mirror_vehicle_pose(Simulation& simulation, game::RuntimeObject& object,
                         const vexa_core::world::VehicleSync& record) {
  if (const auto driver = object.driver(); driver && simulation.players.contains(*driver)) return;
  if (!object.vehicle) return;
  vexa_core::world::CharacterState& state = object.vehicle->state;
  state.position = finite_or(record.position, state.position);
  state.heading = finite_or(record.yaw, state.heading);
  state.velocity.x = finite_or(record.velocity_x, state.velocity.x);
  state.velocity.y = finite_or(record.velocity_z, state.velocity.y);
  state.vertical_speed = finite_or(record.vertical_speed, state.vertical_speed);
  object.placement = *object.vehicle_pose();
  if (object.body) {
    simulation.physics.set_kinematic_pose(*object.body,
                                          vexa_physics::Pose{object.placement.translation, object.placement.rotation});
  }
  if (auto* transform = simulation.world.entities.get<vexa_core::world::Transform>(object.entity)) {
    *transform = object.placement;
  }
}

// Seats first, then the pose unless the own player drives.
void mirror_vehicles(Simulation& simulation, const std::vector<vexa_core::world::VehicleSync>& vehicles,
                     std::vector<std::pair<PlayerId, std::uint8_t>>& seated) {
  for (const auto& record : vehicles) {
    const auto found = simulation.runtime.live_by_net_id(record.vehicle);
    if (!found || !simulation.runtime.objects[*found].vehicle) continue;
    mirror_seats(simulation, *found, record, seated);
    mirror_vehicle_pose(simulation, simulation.runtime.objects[*found], record);
  }
}

}  // namespace

void Simulation::apply_sync(const GameSync& sync) {
  // 1. Areas.
  mirror_areas(*this, sync.areas);

  // 2. Launch zones, reported by `launchers` while the mirror is not authoritative.
  runtime.mirrored_launchers.assign(sync.launchers.begin(), sync.launchers.end());

  // 3. Removed live objects, or landscape objects.
  for (const NetId id : sync.removed) {
    if (const auto found = runtime.by_net_id.find(id); found != runtime.by_net_id.end()) {
      remove_object(found->second);
      continue;
    }
    if (landscape->get(id) == nullptr) continue;
    LandscapeOverride& entry = override_for(id);
    if (!entry.removed) ++landscape_generation;
    entry.removed = true;
    refresh_landscape_body(id);
  }

  // 4. Landscape visibility and passability.
  fill_listed(sync, sync_scratch_.listed);
  mirror_landscape_lists(*this, sync_scratch_.listed, sync_scratch_.visited);

  // 5. Colours.
  for (const auto& [id, colour] : sync.recolored) recolor(id, colour);

  // 6. Doors, 7. scripted moves.
  if (!runtime.by_net_id.empty()) {
    mirror_doors(runtime, sync.doors);
    mirror_moves(runtime, sync.motions, tick);
  }

  // 8. Objects placed from the game file.
  mirror_file_objects(*this, sync_scratch_.listed);

  // 9. Vehicles.
  if (!runtime.by_net_id.empty()) mirror_vehicles(*this, sync.vehicles, sync_scratch_.seated);
}

}  // namespace vexa_sim
