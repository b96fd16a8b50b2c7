/*
 * Implements GameRuntime's lookups and bookkeeping: mapping scopes to areas, listing areas with
 * the lobby first and then the arenas, finding players and their scopes, and keeping the body,
 * NetId and name indexes in step with the object list. The indexes store positions in `objects`,
 * so push enters a new object in all three at once, and reindex rebuilds them from the list.
 * Events are queued only while queue_events is set. emit_object and emit_player route an event
 * through the object's or player's scope. A door order becomes a DoorMotion that starts
 * door_delay_ticks later.
 */
#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim::game {

// A door order takes effect this many ticks later, so that every client hears
// of it before it starts.
inline constexpr std::uint64_t door_delay_ticks = 12;

Area* GameRuntime::area(vexa_core::world::Scope scope) {
  // Casting away const only undoes what std::as_const added, because this object is itself
  // non-const here.
  return const_cast<Area*>(std::as_const(*this).area(scope));
}

const Area* GameRuntime::area(vexa_core::world::Scope scope) const {
  // An arena scope picks that entry of arenas, or null past the end. Any other scope is taken as
  // the lobby, which is null when the game has none.
  if (const auto index = scope.arena_index()) return *index < arenas.size() ? &arenas[*index] : nullptr;
  return lobby ? &*lobby : nullptr;
}

std::vector<const Area*> GameRuntime::areas() const {
  std::vector<const Area*> result;
  // area_count() is exactly the number of pushes below, so the vector allocates only once.
  result.reserve(area_count());
  if (lobby) result.push_back(&*lobby);
  for (const Area& arena : arenas) result.push_back(&arena);
  return result;
}

vexa_core::world::Scope GameRuntime::area_scope(std::size_t n) const {
  // Follows the order of areas(). With a lobby, n = 0 is the lobby and n = 3 becomes Arena(2);
  // without one, n = 3 is Arena(3). There is no range check: a too-large n yields an arena scope
  // for which area() returns null.
  if (lobby) {
    if (n == 0) return vexa_core::world::Scope::lobby();
    --n;
  }
  return vexa_core::world::Scope::arena(static_cast<std::uint32_t>(n));
}

std::vector<PlayerId> GameRuntime::players_in(vexa_core::world::Scope scope) const {
  std::vector<PlayerId> result;
  // players is a std::map, so the result comes out in ascending id order.
  for (const auto& [id, info] : players) {
    if (info.scope == scope) result.push_back(id);
  }
  return result;
}

PlayerInfo* GameRuntime::known_player(PlayerId player) {
  const auto found = players.find(player);
  return found == players.end() ? nullptr : &found->second;
}

const PlayerInfo* GameRuntime::known_player(PlayerId player) const {
  const auto found = players.find(player);
  return found == players.end() ? nullptr : &found->second;
}

vexa_core::world::Scope GameRuntime::scope_of(PlayerId player) const {
  const auto found = players.find(player);
  return found == players.end() ? vexa_core::world::Scope::lobby() : found->second.scope;
}

std::optional<std::size_t> GameRuntime::smallest_team(vexa_core::world::Scope scope) const {
  const Area* found = area(scope);
  if (found == nullptr || found->teams.empty()) return std::nullopt;
  std::optional<std::size_t> best;
  std::size_t best_count = 0;
  for (std::size_t team = 0; team < found->teams.size(); ++team) {
    std::size_t count = 0;
    // Every player is scanned for each team. Example: counts {2, 1, 1} pick team 1, because only a
    // strictly smaller count replaces the best.
    for (const auto& [id, info] : players) count += info.scope == scope && info.team == team ? 1 : 0;
    if (!best || count < best_count) best = team, best_count = count;
  }
  return best;
}

std::size_t GameRuntime::push(RuntimeObject object) {
  const std::size_t index = objects.size();
  // Each index points at the position the object is about to take. Assignment overwrites, so an
  // earlier object with the same body, NetId or name stays in the list but can no longer be
  // reached by that key. Empty names are not indexed.
  if (object.body) by_body[*object.body] = index;
  by_net_id[object.net_id] = index;
  if (!object.name.empty()) by_name.insert_or_assign(object.name, index);
  objects.push_back(std::move(object));
  return index;
}

void GameRuntime::reindex() {
  by_body.clear();
  by_net_id.clear();
  by_name.clear();
  // Replays the objects in list order, so a later duplicate wins exactly as it does in push.
  for (std::size_t index = 0; index < objects.size(); ++index) {
    const RuntimeObject& object = objects[index];
    if (object.body) by_body[*object.body] = index;
    by_net_id[object.net_id] = index;
    if (!object.name.empty()) by_name.insert_or_assign(object.name, index);
  }
}

std::optional<std::size_t> GameRuntime::live_by_net_id(NetId id) const {
  const auto found = by_net_id.find(id);
  // Removed objects keep their index entries until the list is rebuilt, so they are filtered out
  // here.
  if (found == by_net_id.end() || objects[found->second].removed) return std::nullopt;
  return found->second;
}

std::optional<std::size_t> GameRuntime::live_by_name(std::string_view name) const {
  const auto found = by_name.find(name);
  if (found == by_name.end() || objects[found->second].removed) return std::nullopt;
  return found->second;
}

void GameRuntime::emit(vexa_core::world::Scope scope, GameEvent event) {
  if (!queue_events) return;
  events.push_back(ScopedEvent{scope, std::move(event)});
}

void GameRuntime::emit_object(std::size_t index, GameEvent event) { emit(objects[index].scope, std::move(event)); }

void GameRuntime::emit_player(PlayerId player, GameEvent event) { emit(scope_of(player), std::move(event)); }

std::optional<vexa_core::Vec3> GameRuntime::mover_delta(NetId id, std::uint64_t from_tick,
                                                        std::uint64_t to_tick) const {
  const auto found = by_net_id.find(id);
  if (found == by_net_id.end()) return std::nullopt;
  const RuntimeObject& object = objects[found->second];
  // Unlike live_by_net_id, this lookup does not skip removed objects.
  const auto from = object.mover_offset(from_tick);
  const auto to = object.mover_offset(to_tick);
  if (!from || !to) return std::nullopt;
  return vexa_core::Vec3{to->x - from->x, to->y - from->y, to->z - from->z};
}

void GameRuntime::schedule_door(std::size_t index, bool open, std::uint64_t tick) {
  RuntimeObject& object = objects[index];
  const auto duration = object.door_duration();
  if (!duration) return;
  const float target = open ? 1.0F : 0.0F;
  // A repeated order for the end state the door is already heading to returns here, so its start
  // and current fraction stay untouched.
  if (object.door.to == target) return;
  const std::uint64_t start = tick + door_delay_ticks;
  // The new motion starts from the fraction the old one will reach at `start`, so a reversal
  // continues from there. Example: with duration 20, a door opening from tick 100 is told to close
  // at tick 105. Start becomes 117 and from = 17/20 = 0.85, heading to 0.
  object.door = DoorMotion{start, object.door.fraction(start, *duration), target};
}

}  // namespace vexa_sim::game
