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
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/pose.hpp"
#include "vexa_core/ecs/entity.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/game_sync.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/round_phase.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_core/world/visibility.hpp"
#include "vexa_core/world/world.hpp"
#include "vexa_game/landscape/landscape.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_physics/physics_world.hpp"
#include "vexa_sim/character_options.hpp"
#include "vexa_sim/game/game_runtime.hpp"
#include "vexa_sim/game/player_data.hpp"
#include "vexa_sim/game/refusal.hpp"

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

// One running match, as `Simulation::matches` lists it.
struct MatchInfo {
  std::uint32_t id = 0;
  std::string arena;
  vexa_core::world::RoundPhase phase = vexa_core::world::RoundPhase::Playing;
  std::vector<PlayerId> players;
  friend bool operator==(const MatchInfo&, const MatchInfo&) = default;
};

// Where a group bound for an arena goes (Simulation::match_place).
namespace match_places {
struct OwnWorld {};
struct Copy { std::uint32_t instance = 0; };
struct Nowhere {};
}  // namespace match_places
using MatchPlace = std::variant<match_places::OwnWorld, match_places::Copy, match_places::Nowhere>;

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

// What the use key would do to an object: its NetId, the prompt shown and, for
// `button_in_reach`, how far the object is.
struct UsePrompt {
  float distance = 0.0F;
  NetId id;
  std::string prompt;
  friend bool operator==(const UsePrompt&, const UsePrompt&) = default;
};

// The unit direction to throw at `speed` from `from` so that the lower arc
// reaches `to` under `gravity` (downward); 45 degrees when it is out of reach.
Vec3 ballistic_direction(Vec3 from, Vec3 to, float speed, float gravity);

class Simulation {
 public:
  vexa_core::world::World world;
  vexa_physics::PhysicsWorld physics;
  // The players this world simulates, each with a character entity here.
  // Every player the game knows, simulated here or not, is in runtime.players.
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

  // The operations, grouped by the file under src/vexa_sim/ that defines
  // them (named in each group's header), in the order of the tick.
  // --- simulation.cpp: construction and players ---
  static Simulation empty();
  static Simulation from_world(const vexa_game::validate::Game& game, std::optional<std::string_view> world_name,
                               std::uint64_t seed, bool authoritative);
  static Simulation from_game(const vexa_game::validate::Game& game, std::uint64_t seed, bool authoritative);
  NetId add_player(PlayerId id, std::string_view name);
  void set_player_scope(PlayerId player, Scope scope);
  Scope scope_of(PlayerId player) const;
  std::vector<PlayerId> players_in(Scope scope) const;
  std::vector<const game::Area*> areas() const;
  // The character's state, its body's next pose and its drawn translation.
  void set_player_state(PlayerId player, const vexa_core::world::CharacterState& state);
  // Puts a player back at its spawn with a fresh state and full health.
  void respawn(PlayerId player);

  // --- step.cpp: the tick; its stages are private, below ---
  void step();

  // --- landscape_streaming.cpp: landscape ---
  void activate_landscape();
  std::optional<NetId> landscape_id(std::string_view name) const;
  const LandscapeOverride* landscape_override(NetId id) const;
  Landscape& landscape_mut();
  Landscape& far_mut();
  void set_coarse(std::vector<LandscapeObject> objects);
  void unload_chunks(const std::vector<ChunkKey>& keys);
  void refresh_landscape_body(NetId id);

  // --- objects.cpp: runtime objects ---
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
  // The same written over `out` (cleared first), whose capacity a caller
  // drawing every frame keeps.
  void visible_primitives(std::vector<DrawnPrimitive>& out) const;
  // Where the live object `id` is drawn this tick (its entity's transform), hidden or not.
  std::optional<vexa_core::world::Transform> drawn_pose(NetId id) const;
  std::vector<LauncherInfo> launchers() const;
  // The same written over `out`, whose entries and names are reused.
  void launchers(std::vector<LauncherInfo>& out) const;
  std::vector<NetId> vehicles() const;
  // Room for one more live object, or the cap's text.
  Outcome room_for_object() const;

  // --- stages/characters.cpp: moving characters ---
  // Moves a player's character by one input from one tick to the next.
  void move_player_between(PlayerId player, const vexa_core::world::PlayerInput& input, std::uint64_t from_tick,
                           std::uint64_t to_tick);

  // --- characters/movement.cpp: movement and prediction ---
  // Sets the server's state (carried by its platform up to now), then replays
  // the inputs the server has not yet seen.
  void reconcile_player(PlayerId player, vexa_core::world::CharacterState state, std::uint64_t state_tick,
                        std::span<const vexa_core::world::PlayerInput> inputs);
  void set_input(PlayerId player, const vexa_core::world::PlayerInput& input);
  std::optional<std::pair<NetId, vexa_core::world::CharacterState>> player_state(PlayerId player) const;
  std::optional<Vec3> player_position(PlayerId player) const;
  // Takes a player simulated here out of any seat and sets it down at
  // `position`, standing still; any other player is left alone.
  void teleport(PlayerId player, Vec3 position);
  // Where a ray from `origin` first hits something, at most 80 m away.
  Vec3 aim_point(std::optional<PlayerId> excluded, Vec3 origin, Vec3 direction) const;
  vexa_physics::Traits traits(PlayerId player) const;
  void set_traits(PlayerId player, const vexa_physics::Traits& traits);
  void allow(PlayerId player, PermissionChange swim, PermissionChange dive);
  void set_spawn(PlayerId player, std::optional<Vec3> spawn);
  const game::PlayerInfo* player_info(PlayerId player) const;
  vexa_core::body::BodyParams player_body(PlayerId player) const;

  // --- characters/seats.cpp: seats and vehicles ---
  // Takes a player out of its vehicle seat.
  void unseat_player(PlayerId player);
  // Seats without any check (the mirror follows its server this way).
  void seat_player(PlayerId player, std::size_t object, std::uint8_t seat);
  std::expected<std::uint8_t, game::Refusal> enter(PlayerId player, NetId vehicle, std::optional<std::uint8_t> seat);
  std::expected<void, game::Refusal> leave_vehicle(PlayerId player);
  std::optional<game::SeatRef> vehicle_of(PlayerId player) const;
  std::optional<PlayerId> driver_of(NetId vehicle) const;
  std::vector<std::pair<PlayerId, std::uint8_t>> seats_of(NetId vehicle) const;
  std::optional<vexa_core::body::BodyKind> vehicle_kind(NetId vehicle) const;
  std::optional<vexa_core::world::Transform> vehicle_pose(NetId vehicle) const;
  // The seat's offset in the vehicle's frame and whether it is the driver's.
  std::optional<std::pair<Vec3, bool>> seat_offset(NetId vehicle, std::uint8_t seat) const;

  // --- characters/liquids.cpp: liquids and breath ---
  // The liquid around a body of that shape at `position` at `at_tick`.
  Medium medium_at(const vexa_core::body::BodyParams& body, float scale, Vec3 position, std::uint64_t at_tick) const;
  std::optional<std::string> liquid_of(PlayerId player) const;
  const vexa_core::liquid::LiquidParams* liquid_of_object(NetId id) const;
  const vexa_core::liquid::LiquidParams* liquid_at_point(Vec3 point) const;
  // (breath left, allowance) while the player's breath is limited.
  std::optional<std::pair<float, float>> breath_of(PlayerId player) const;
  void set_breath(PlayerId player, std::optional<float> limit);

  // --- characters/health.cpp: health ---
  Outcome damage(PlayerId player, float amount, std::string_view cause);
  Outcome heal(PlayerId player, float amount, std::string_view cause);
  Outcome set_health(PlayerId player, float value, std::string_view cause);
  // (health, maximum) when the game has health.
  std::optional<std::pair<float, float>> health_of(PlayerId player) const;
  // Death: out of any seat, back at the spawn with full health, at once.
  void kill(PlayerId player, std::string_view cause);

  // --- area_state.cpp: area state, timers, teams and scores ---
  Outcome set_state_in(Scope scope, std::string_view key, std::optional<vexa_core::world::Scalar> value);
  std::map<std::string, vexa_core::world::Scalar> state_of(Scope scope) const;
  Outcome set_timer_in(Scope scope, std::string_view name, std::uint64_t delay, std::optional<std::size_t> owner);
  void clear_timer_in(Scope scope, std::string_view name);
  std::vector<game::TeamState> teams_in(Scope scope) const;
  Outcome set_team(PlayerId player, std::optional<std::size_t> team);
  void set_team_score(Scope scope, std::string_view team_name, std::int32_t score);
  void add_score(PlayerId player, std::int32_t amount);
  void set_score(PlayerId player, std::int32_t score);

  // --- rules/using_objects.cpp: using objects and actions ---
  // The use key aimed at an object: an item taken by the use key, a vehicle
  // entered or left, or a button pressed.
  std::expected<void, game::Refusal> use_object(PlayerId player, NetId object);
  // The nearest object usable from `point`.
  std::optional<UsePrompt> button_in_reach(Vec3 point) const;
  // The same object's id, its prompt written over `prompt` (whose capacity a
  // caller asking every frame keeps).
  std::optional<NetId> button_in_reach(Vec3 point, std::string& prompt) const;
  // The usable object at a pointed spot, when the player at `player_position` reaches it.
  std::optional<UsePrompt> prompt_at(Vec3 spot, Vec3 player_position) const;
  // The same object's id, its prompt written over `prompt`.
  std::optional<NetId> prompt_at(Vec3 spot, Vec3 player_position, std::string& prompt) const;
  std::expected<void, game::Refusal> player_action(PlayerId player, std::string_view name,
                                                   std::vector<vexa_core::world::Scalar> arguments);

  // --- rules/inventory.cpp: inventory and items ---
  // The item object `object` into the player's inventory, from `position`;
  // only the use key is held to the pause between uses.
  std::expected<void, game::Refusal> pick_up(PlayerId player, std::size_t object, Vec3 position, bool by_use_key);
  std::expected<void, game::Refusal> use_item(PlayerId player, Vec3 target, float charge);
  // The whole selected slot back into the world beside the character.
  std::expected<void, game::Refusal> drop_item(PlayerId player, Vec3 direction);
  std::expected<void, game::Refusal> select_slot(PlayerId player, std::size_t slot);
  std::expected<void, game::Refusal> give_item(PlayerId player, std::string_view kind, std::uint32_t count);
  bool take_item(PlayerId player, std::string_view kind, std::uint32_t count);
  // Puts items into the world as an object picked up by the use key; answers
  // its name, or the text of the live-object cap.
  std::expected<std::string, std::string> place_item(std::string_view kind, std::uint32_t count, Vec3 position,
                                                     const std::optional<vexa_core::world::HeldItem>& look, Scope scope);
  std::expected<std::string, std::string> place_item_named(std::string_view kind, std::uint32_t count, Vec3 position,
                                                           const std::optional<vexa_core::world::HeldItem>& look,
                                                           std::string_view name, Scope scope);
  std::optional<std::pair<std::vector<game::InventorySlot>, std::optional<std::size_t>>> inventory(
      PlayerId player) const;
  std::optional<vexa_core::world::HeldItem> held_look(PlayerId player) const;

  // --- rules/launching.cpp: launched objects ---
  // Spawns a template flying along `direction` (its local +Z along the flight);
  // answers the new object's index or the spawn's refusal text.
  std::expected<std::size_t, std::string> launch(std::string_view template_name, Vec3 position, Vec3 direction,
                                                 float speed, std::string_view name, std::optional<PlayerId> owner,
                                                 Scope scope);

  // --- rules/launch_zones.cpp: launch zones ---
  void press_launch_button(NetId button, PlayerId player);
  // A launch zone's queue in entry order; any other zone's players inside.
  std::vector<PlayerId> players_in_zone(std::string_view name) const;

  // --- rules/matches.cpp: matches ---
  // Sends the players into arena instance `instance`: a new match (the
  // instance rebuilt) or, for an open arena with room, its running one.
  std::expected<std::uint32_t, std::string> start_match(std::uint32_t instance, std::span<const PlayerId> players);
  // Every player of the area back to the lobby with `reason`; the area idles.
  void finish_match(Scope scope, std::string_view reason);
  Outcome end_match(Scope scope, std::string_view reason);
  Outcome send_to_lobby(PlayerId player);
  // The first instance of the arena that takes `players` more players.
  std::optional<std::uint32_t> free_instance(std::string_view arena, std::size_t players) const;
  // Where a group of `players` bound for `arena` goes: a separate world of
  // its own for an own-world arena, else a free copy, else nowhere.
  MatchPlace match_place(std::string_view arena, std::size_t players) const;
  // Records a request for a separate world of that arena; answers its match id.
  std::uint32_t launch_own_world(std::string_view arena, std::span<const PlayerId> players);
  std::vector<MatchInfo> matches() const;

  // --- rules/rounds.cpp: rounds ---
  // Ends the area's round in any phase; `at_tick` starts the pause.
  void finish_round(Scope scope, std::string_view reason, std::uint64_t at_tick);
  // A script's early end of a playing round.
  Outcome end_round_in(Scope scope, std::string_view reason);
  void restart_in(Scope scope);
  // The round number (the area's generation); 0 for no such area.
  std::uint32_t round_in(Scope scope) const;
  vexa_core::world::RoundPhase round_phase_in(Scope scope) const;
  // The tick the area's current phase ends at; none without a time limit or area.
  std::optional<std::uint64_t> round_deadline(Scope scope) const;

  // --- areas.cpp: areas ---
  // (Re)builds the lobby or an arena copy as round `generation`.
  void build_area(Scope scope, std::uint32_t generation);
  void enter_scope(PlayerId player, Scope target, game::Carry carry);

  // --- rules/player_data.cpp: player data ---
  // None erases the key; a refused write changes nothing.
  Outcome set_player_data(PlayerId player, std::string_view key, std::optional<vexa_core::world::Scalar> value);
  // What `viewer` may see of `owner`'s data; empty when either has no game data.
  game::PlayerDataList player_data_for(PlayerId viewer, PlayerId owner) const;
  // The same written over `out`, whose entries and texts are reused.
  void player_data_for(PlayerId viewer, PlayerId owner, game::PlayerDataList& out) const;

  // --- characters/looks.cpp: looks, bodies and poses: each change is whole or refused ---
  // Gives a player the walker body or one of the game's bodies by name.
  Outcome set_body_named(PlayerId player, std::string_view name);
  Outcome set_body(PlayerId player, const vexa_core::body::BodyParams& params);
  Outcome set_scale(PlayerId player, float scale);
  Outcome set_look_variant(PlayerId player, std::string_view variant);
  Outcome set_player_look(PlayerId player, const vexa_core::character::CharacterLook& look);
  Outcome attach(PlayerId player, vexa_core::character::Socket socket, std::string_view template_name, Vec3 offset);
  void detach(PlayerId player, std::optional<vexa_core::character::Socket> socket);
  Outcome set_part(PlayerId player, std::string_view part, std::optional<Vec3> size, const PartColour& colour,
                   std::optional<vexa_core::world::Shape> shape);
  Outcome set_pose(PlayerId player, std::string_view pose, float seconds);
  Outcome set_face(PlayerId player, vexa_core::character::Face face);
  Outcome set_player_visibility(PlayerId player, vexa_core::world::Visibility visibility);
  void set_player_color(PlayerId player, vexa_core::Rgb colour);
  const vexa_core::character::CharacterLook* player_look(PlayerId player) const;
  // (pose name, start tick) while the pose lasts.
  std::optional<std::pair<std::string, std::uint64_t>> player_pose(PlayerId player) const;
  std::optional<vexa_core::character::JointPose> pose_named(std::string_view name) const;
  std::optional<vexa_core::world::Primitive> player_primitive(PlayerId player) const;
  std::optional<std::string> rig_of(NetId object) const;
  std::optional<vexa_core::character::Rig> rig_named(std::string_view name) const;
  // A snapshot's pose of an object with a physics body.
  void mirror_pose(NetId object, const vexa_core::world::Transform& pose);

  // --- mirror/apply_sync.cpp: mirroring a server ---
  // Brings areas, objects, landscape overrides, doors, moves, launch zones and
  // vehicles in line with one snapshot of the server; skips what it lacks.
  void apply_sync(const vexa_core::world::GameSync& sync);
 private:
  // Benchmarks time single stages of the tick through it.
  friend struct StageTimer;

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

  // Parts of the trigger and launch-zone stages.
  void detect_objects(std::size_t detector, std::uint64_t now);
  void touch_players();
  void hit_players();
  // One launch zone's turn; answers the zone's index afterwards (a started
  // match rebuilds an arena, which moves objects in the list).
  std::size_t run_launch_zone(std::size_t index, std::uint64_t now);
  void launch_from_zone(std::size_t index, std::uint64_t now);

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

  // The scale trait change of a look or set_scale: the collider grows with
  // the feet kept on the ground.
  void apply_scale(PlayerId player, float scale);
  // Where the player comes back: its own spawn, else its area's spawn point.
  Vec3 respawn_point(PlayerId player) const;
  // The area the player moves in: its arena instance, or the lobby.
  const game::Area* movement_area(PlayerId player) const;
  void place_passengers(const game::RuntimeObject& vehicle, std::optional<PlayerId> driver);
  void run_over(const game::RuntimeObject& vehicle);

  struct QueuedDamage {
    PlayerId player;
    float amount = 0.0F;
    std::string cause;
  };
  // Per-tick scratch of the character stages.
  struct CharacterScratch {
    std::vector<std::pair<NetId, PlayerId>> contacts;  // this tick's run-over contacts
    std::vector<QueuedDamage> damage;                   // collected by the liquid stage
    std::vector<game::GameEvent> player_events;         // one player's drowning and hurt events
  };
  CharacterScratch character_scratch_;

  // A dynamic object as the detectors of one tick see it.
  struct DetectorCandidate {
    NetId id;
    Vec3 from;  // where it was at the end of the last tick
    Vec3 to;    // where it is now
    float height = 0.0F;
  };
  // Per-tick scratch of the trigger and launch-zone stages.
  struct RuleScratch {
    std::vector<DetectorCandidate> candidates;  // gathered at the tick's first detector
    bool candidates_ready = false;
    std::vector<std::pair<PlayerId, Vec3>> positions;  // the tick's character positions, ascending id
    std::vector<PlayerId> inside;                      // one zone's players inside, in position order
    std::vector<NetId> detected;                       // one detector's objects inside, ascending
    std::vector<std::pair<PlayerId, PlayerId>> player_pairs;
    std::vector<std::pair<NetId, PlayerId>> object_pairs;
    std::vector<std::pair<NetId, bool>> door_commands;
    std::vector<PlayerId> present;  // one launch zone's players in the lobby
    std::vector<PlayerId> sent;     // the players a launch zone sends
  };
  RuleScratch rule_scratch_;
  // A button press after the use key's checks: its door, on_use, launch zones.
  void press_button(std::size_t button, PlayerId player, std::uint64_t now);
  // Scratch of apply_sync, kept so that a steady stream of snapshots allocates nothing.
  struct SyncScratch {
    std::vector<std::pair<NetId, std::uint8_t>> listed;  // hidden, shown, passable bits per NetId, sorted
    std::vector<NetId> visited;  // landscape NetIds of the visibility pass
    std::vector<std::pair<PlayerId, std::uint8_t>> seated;
  };
  SyncScratch sync_scratch_;
};

}  // namespace vexa_sim
