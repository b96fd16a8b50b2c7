#pragma once
// The game state a simulation keeps beside its entity store and physics world:
// areas, live objects with their indexes, per-player data, the event queue and
// the bookkeeping of the tick's stages.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexa_core/world/game_sync.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/visibility.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_physics/body.hpp"
#include "vexa_sim/game/area.hpp"
#include "vexa_sim/game/game_event.hpp"
#include "vexa_sim/game/player_info.hpp"
#include "vexa_sim/game/runtime_object.hpp"

namespace vexa_sim::game {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;

struct DoorClosing {
  std::uint64_t tick = 0;
  NetId door;
  friend bool operator==(const DoorClosing&, const DoorClosing&) = default;
};

// Own-world requests kept, the latest ones: nothing in this program takes them
// out, and a busy zone must not grow the list without end.
inline constexpr std::size_t kept_own_world_launches = 64;

struct OwnWorldLaunch {
  std::string arena;
  std::vector<PlayerId> players;
};

struct GameRuntime {
  std::optional<Area> lobby;
  std::vector<RuntimeObject> objects;  // an object's position is its index; removed ones stay until a rebuild
  std::vector<Area> arenas;            // Arena(i) is entry i
  std::vector<ScopedEvent> events;
  // A mirror has no script runner to take events out, so it does not keep them.
  bool queue_events = true;
  std::vector<vexa_game::validate::Action> actions;
  std::vector<DoorClosing> door_closings;
  std::vector<vexa_core::world::LauncherSync> mirrored_launchers;
  std::vector<OwnWorldLaunch> own_world_launches;
  std::vector<PlayerId> look_changed;
  std::vector<std::pair<std::string, vexa_core::world::Visibility>> player_data_keys;
  std::optional<float> max_health;
  std::unordered_map<vexa_physics::Body, std::size_t> by_body;
  std::unordered_map<NetId, std::size_t> by_net_id;
  std::map<std::string, std::size_t, std::less<>> by_name;
  // Every player the game knows: its game data, scope and score, whether or
  // not this world simulates its character (Simulation::players holds only
  // those it does). Look one up with known_player.
  std::map<PlayerId, PlayerInfo> players;
  std::map<NetId, vexa_core::Rgb> colours;
  std::set<std::pair<PlayerId, PlayerId>> player_touches;
  std::set<std::pair<NetId, PlayerId>> object_touches;
  std::set<std::pair<NetId, PlayerId>> vehicle_contacts;
  std::uint64_t rng = 0;
  std::size_t inventory_slots = 0;
  std::map<std::string, vexa_core::world::HeldItem> held_looks;
  std::uint32_t next_match = 0;
  float touch_radius = 0.0F;

  // The area a scope names, or none.
  Area* area(vexa_core::world::Scope scope);
  const Area* area(vexa_core::world::Scope scope) const;
  // The lobby (when there is one), then the arenas in index order.
  std::vector<const Area*> areas() const;
  // Calls `visit` on each area in the order of areas(), without making a list.
  template <class Visit>
  void for_each_area(Visit&& visit) const {
    if (lobby) visit(*lobby);
    for (const Area& arena : arenas) visit(arena);
  }
  std::size_t area_count() const { return (lobby ? 1 : 0) + arenas.size(); }
  // The scope of entry n of areas().
  vexa_core::world::Scope area_scope(std::size_t n) const;

  // A known player's game data; null for a player the game does not know.
  PlayerInfo* known_player(PlayerId player);
  const PlayerInfo* known_player(PlayerId player) const;
  // The players of a scope, ascending.
  std::vector<PlayerId> players_in(vexa_core::world::Scope scope) const;
  // The player's scope; the lobby for a player without game data.
  vexa_core::world::Scope scope_of(PlayerId player) const;
  // The team with the fewest players of the scope; ties go to the lower index.
  std::optional<std::size_t> smallest_team(vexa_core::world::Scope scope) const;

  // Appends an object and enters it in the indexes; a later object of the same
  // NetId or name takes the index entry over.
  std::size_t push(RuntimeObject object);
  // Rebuilds the three indexes from the object list.
  void reindex();
  // The live object of that NetId or name (none for unknown or removed ones).
  std::optional<std::size_t> live_by_net_id(NetId id) const;
  std::optional<std::size_t> live_by_name(std::string_view name) const;

  void emit(vexa_core::world::Scope scope, GameEvent event);
  void emit_object(std::size_t index, GameEvent event);
  void emit_player(PlayerId player, GameEvent event);

  // How far an object moved by itself between two ticks; none for an unknown
  // NetId or an object that does not move by itself.
  std::optional<vexa_core::Vec3> mover_delta(NetId id, std::uint64_t from_tick, std::uint64_t to_tick) const;
  // Opens or closes the object's door, 12 ticks from `tick`; a repeated order
  // does not restart the motion.
  void schedule_door(std::size_t index, bool open, std::uint64_t tick);
};

}  // namespace vexa_sim::game
