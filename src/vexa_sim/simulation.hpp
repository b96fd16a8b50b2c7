#pragma once
// One running game world: the entity store of its objects and characters, its
// physics world, its players, the validated game it runs, the landscape it
// stands on and the runtime game state. Built idle, from a game (offline,
// authoritative) or as a mirror of a server, then advanced by `step`.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexa_core/ecs/entity.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_core/world/world.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_physics/physics_world.hpp"
#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim {

using vexa_core::Vec3;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scope;
using vexa_game::landscape::ChunkKey;
using vexa_game::landscape::Landscape;
using vexa_game::landscape::LandscapeObject;

// The movement state and physics body of a player character (entity component).
struct Character {
  vexa_core::world::CharacterState state;
  vexa_physics::Body body;
};

// Marks an entity that is left out of the drawn primitives.
struct Hidden {};

struct PlayerSlot {
  vexa_core::ecs::Entity character;
  NetId net_id;
  vexa_core::world::PlayerInput input;  // the latest input; all zero until one arrives
};

// Per-landscape-object changes kept beside the shared landscape.
struct LandscapeOverride {
  std::optional<vexa_core::Rgb> colour;
  bool passable = false;
  bool removed = false;
  std::optional<bool> visible;

  bool is_default() const { return !colour && !passable && !removed && !visible; }
  friend bool operator==(const LandscapeOverride&, const LandscapeOverride&) = default;
};

struct ChunkKeyHash {
  std::size_t operator()(ChunkKey key) const noexcept { return std::hash<ChunkKey>{}(key); }
};

using vexa_game::landscape::cell_of;

// What `visible_primitives` lists for one drawn entity.
struct DrawnPrimitive {
  NetId id;
  vexa_core::world::Transform transform;
  vexa_core::world::Primitive primitive;
  vexa_core::world::ObjectKind kind;
};

struct LauncherInfo {
  std::string name;
  std::optional<std::uint64_t> tick;
  std::uint32_t waiting = 0;
};

// Live objects at most, all areas together.
inline constexpr std::size_t max_live_objects = 20000;
// Spawned objects count upward from here, clear of the ids a game file may use.
inline constexpr std::uint32_t first_spawned_id = 0x400000;

using Outcome = std::expected<void, std::string>;

class Simulation {
 public:
  vexa_core::world::World world;
  vexa_physics::PhysicsWorld physics;
  std::map<PlayerId, PlayerSlot> players;
  std::optional<vexa_game::validate::Game> game;
  std::shared_ptr<const Landscape> landscape;
  std::shared_ptr<const Landscape> far;
  std::shared_ptr<const std::vector<LandscapeObject>> coarse;
  std::uint64_t landscape_generation = 0;
  std::unordered_map<ChunkKey, std::vector<std::pair<NetId, vexa_physics::Body>>, ChunkKeyHash> chunk_bodies;
  std::unordered_map<NetId, LandscapeOverride> landscape_overrides;
  game::GameRuntime runtime;
  std::uint64_t tick = 0;
  std::uint64_t seed = 0;
  std::optional<std::string> world_name;
  std::vector<vexa_game::validate::InstanceSpec> instances;
  bool authoritative = true;

  // --- construction and players ---
  static Simulation empty();
  static Simulation from_world(const vexa_game::validate::Game& game, std::optional<std::string_view> world_name,
                               std::uint64_t seed, bool authoritative);
  static Simulation from_game(const vexa_game::validate::Game& game, std::uint64_t seed, bool authoritative);
  NetId add_player(PlayerId id, std::string_view name);
  void set_player_scope(PlayerId player, Scope scope);
  Scope scope_of(PlayerId player) const;
  std::vector<PlayerId> players_in(Scope scope) const;
  std::vector<const game::Area*> areas() const;

  // --- the tick ---
  void step();

  // --- areas ---
  void build_area(std::uint8_t scope_tag, std::uint32_t instance_index, std::uint32_t generation);
  void enter_scope(PlayerId player, Scope target, game::Carry carry);

  // --- runtime objects ---
  // Spawns an object into `scope`. Two live objects never share a NetId: an
  // authoritative world gives a clashing explicit id the next free one (with a
  // warning naming both) and refuses once no id is left; a mirror keeps the
  // ids its server uses, duplicates included.
  std::expected<std::size_t, std::string> spawn_object(const vexa_game::validate::ObjectSpec& spec,
                                                       const vexa_core::world::Transform& placement, bool explicit_id,
                                                       std::uint32_t id, Scope scope);
  std::expected<std::size_t, std::string> spawn_from_template_at(std::string_view template_name, Vec3 position,
                                                                 vexa_core::Quat rotation, std::string_view name,
                                                                 Scope scope);
  Outcome spawn_from_template(std::string_view template_name, Vec3 position, std::string_view name, Scope scope);
  void remove_object(std::size_t index);
  Outcome remove_by_name(std::string_view name);
  Outcome move_to(std::string_view name, Vec3 target, std::uint64_t ticks);
  Outcome set_visible(std::string_view name, bool visible);
  Outcome set_solid(std::string_view name, bool solid);
  Outcome set_color(std::string_view name, vexa_core::Rgb colour);
  void apply_passable(std::size_t index, bool passable);
  void recolor(NetId id, vexa_core::Rgb colour);
  std::optional<Vec3> object_top(std::string_view name) const;
  Vec3 live_position(std::size_t index) const;
  std::optional<std::string> name_of(NetId id) const;
  std::optional<NetId> net_id_of(std::string_view name) const;
  std::vector<DrawnPrimitive> visible_primitives() const;
  std::vector<LauncherInfo> launchers() const;
  std::vector<NetId> vehicles() const;

  // --- landscape ---
  void activate_landscape();
  std::optional<NetId> landscape_id(std::string_view name) const;
  const LandscapeOverride* landscape_override(NetId id) const;
  Landscape& landscape_mut();
  Landscape& far_mut();
  void set_coarse(std::vector<LandscapeObject> objects);
  void unload_chunks(const std::vector<ChunkKey>& keys);
  void refresh_landscape_body(NetId id);

  // --- area state, timers, teams and scores ---
  Outcome set_state_in(Scope scope, std::string_view key, std::optional<vexa_core::world::Scalar> value);
  std::map<std::string, vexa_core::world::Scalar> state_of(Scope scope) const;
  Outcome set_timer_in(Scope scope, std::string_view name, std::uint64_t delay, std::optional<std::size_t> owner);
  void clear_timer_in(Scope scope, std::string_view name);
  std::vector<game::TeamState> teams_in(Scope scope) const;
  Outcome set_team(PlayerId player, std::optional<std::size_t> team);
  void set_team_score(Scope scope, std::string_view team_name, std::int32_t score);
  void add_score(PlayerId player, std::int32_t amount);
  void set_score(PlayerId player, std::int32_t score);

  // --- characters ---
  // The character's state, its body's next pose and its drawn translation.
  void set_player_state(PlayerId player, const vexa_core::world::CharacterState& state);
  // Puts a player back at its spawn with a fresh state and full health.
  void respawn(PlayerId player);
  // Takes a player out of its vehicle seat.
  void unseat_player(PlayerId player);
  // Gives a player the walker body or one of the game's bodies by name.
  Outcome set_body_named(PlayerId player, std::string_view name);
  // Moves a player's character by one input from one tick to the next.
  void move_player_between(PlayerId player, const vexa_core::world::PlayerInput& input, std::uint64_t from_tick,
                           std::uint64_t to_tick);

 private:
  // Stages of the tick, in their order; `now` is the tick being stepped.
  void run_movers(std::uint64_t now);
  void float_dynamic_bodies(std::uint64_t now);
  void step_physics();
  void move_players(std::uint64_t now);
  void sync_vehicles(std::uint64_t now);
  void run_liquids(std::uint64_t now);
  void apply_queued_damage();
  void fire_timers(std::uint64_t now);
  void expire_objects(std::uint64_t now);
  void close_doors(std::uint64_t now);
  void resolve_triggers(std::uint64_t now);
  void run_launchers(std::uint64_t now);
  void advance_rounds(std::uint64_t now);
  // An own world's single arena starts its match as soon as it is built.
  void start_own_world_match();

  // Spawner copies of one build, placed with the build's own random stream.
  void free_positions(const std::vector<vexa_game::validate::Spawn>& spawns, Scope scope,
                      std::uint32_t instance_index, std::uint32_t generation, const std::string& name_prefix);
  bool spawn_candidate_blocked(Vec3 candidate, Vec3 size) const;
  std::expected<NetId, std::string> choose_net_id(bool explicit_id, std::uint32_t id, std::string_view name);
  void despawn_entity(vexa_core::ecs::Entity entity);
  void make_chunk_bodies(ChunkKey key);
  bool should_have_body(const LandscapeObject& object) const;
  LandscapeOverride& override_for(NetId id);
  void settle_override(NetId id);
  Landscape& own_landscape();

  // Per-tick scratch, kept so that a warm tick allocates nothing.
  struct Scratch {
    std::vector<std::pair<PlayerId, vexa_core::world::PlayerInput>> inputs;
    std::vector<std::size_t> expired;
    std::vector<game::DoorClosing> due_doors;
    std::vector<std::pair<std::string, std::optional<std::size_t>>> due_timers;
    std::vector<ChunkKey> player_chunks;
    std::vector<ChunkKey> last_player_chunks;
    std::uint64_t last_streamed_generation = ~std::uint64_t{0};
    std::vector<ChunkKey> near;  // one player's neighbourhood
    std::vector<ChunkKey> load;
    std::vector<ChunkKey> keep;
    std::vector<ChunkKey> unload;
  };
  Scratch scratch_;
};

}  // namespace vexa_sim
