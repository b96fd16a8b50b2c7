// Building a simulation (idle, from a game, as a mirror), adding players and
// the scope queries.

#include "vexa_sim/simulation.hpp"

#include <array>
#include <cassert>
#include <cmath>

#include "vexa_core/log.hpp"
#include "vexa_sim/random.hpp"

namespace vexa_sim {
namespace {

// Colours of players that no team colours.
constexpr std::array<vexa_core::Rgb, 6> player_palette{{{0.95F, 0.35F, 0.10F},
                                                        {0.15F, 0.65F, 0.95F},
                                                        {0.60F, 0.25F, 0.85F},
                                                        {0.10F, 0.75F, 0.45F},
                                                        {0.95F, 0.20F, 0.55F},
                                                        {0.95F, 0.85F, 0.20F}}};

// Every player character is drawn as a capsule in the colour add_player chose, with one fixed
// material for all players.
vexa_core::world::Primitive character_primitive(vexa_core::Rgb colour) {
  return vexa_core::world::Primitive{vexa_core::world::Shape::Capsule, colour,
                                     vexa_core::world::Material{0.28F, 0.0F, 0.0F, false}};
}

}  // namespace

// The three landscape tiers point at empty shared objects instead of staying null, so code reading
// landscape, far or coarse needs no null check; from_world starts from this world and replaces
// them.
Simulation Simulation::empty() {
  Simulation simulation;
  simulation.landscape = std::make_shared<const Landscape>();
  simulation.far = std::make_shared<const Landscape>();
  simulation.coarse = std::make_shared<const std::vector<LandscapeObject>>();
  return simulation;
}

// With no world name, from_world also builds the lobby area next to every arena copy.
Simulation Simulation::from_game(const vexa_game::validate::Game& game, std::uint64_t seed, bool authoritative) {
  return from_world(game, std::nullopt, seed, authoritative);
}

Simulation Simulation::from_world(const vexa_game::validate::Game& game, std::optional<std::string_view> world_name,
                                  std::uint64_t seed, bool authoritative) {
  Simulation simulation = empty();
  if (world_name) simulation.world_name = std::string(*world_name);
  simulation.instances = game.world_instances(world_name);
  game::GameRuntime& runtime = simulation.runtime;

  // Only a world without a name has a lobby; a named world starts its players in arena 0 instead
  // (see add_player).
  if (!world_name) {
    game::Area lobby;
    lobby.rules = game.rules;
    lobby.spawn_points.assign(game.spawn_points.begin(), game.spawn_points.end());
    if (game.round) lobby.round = game::RoundSettings::from(*game.round);
    lobby.min_players = game.players.min;
    runtime.lobby = std::move(lobby);
  }
  for (std::uint32_t index = 0; index < simulation.instances.size(); ++index) {
    const auto& instance = simulation.instances[index];
    const auto arena = game.arenas.find(instance.arena);
    // An instance whose arena the game lacks is skipped, so runtime.arenas can be shorter than
    // instances; Area::instance still receives the instance's own index.
    if (arena == game.arenas.end()) continue;
    runtime.arenas.push_back(game::Area::instance(index, arena->second, game.instance_spawn_points(instance),
                                                  game.instance_bounds(instance)));
  }

  runtime.actions = game.actions;
  runtime.player_data_keys.assign(game.player_data.begin(), game.player_data.end());
  runtime.max_health = game.players.health;
  runtime.inventory_slots = game.players.inventory_slots;
  runtime.touch_radius = game.players.touch_radius;
  runtime.queue_events = authoritative;
  simulation.physics.set_players_collide(game.players.collide);
  // The scripts' random stream starts from the seed mixed with a fixed salt, so one seed gives the
  // same script draws on every run.
  runtime.rng = seed ^ script_random_salt;

  simulation.game = game;
  auto tiers = game.world_landscape(world_name);
  simulation.landscape = std::move(tiers.landscape);
  simulation.far = std::move(tiers.far);
  simulation.coarse = std::move(tiers.coarse);
  simulation.landscape_generation = 1;
  simulation.seed = seed;
  simulation.authoritative = authoritative;

  // Areas are built only after the game and landscape are in place: the lobby as round 1, each
  // arena copy as generation 0, which start_match rebuilds for a new match.
  if (runtime.lobby) simulation.build_area(Scope::lobby(), 1);
  for (std::uint32_t index = 0; index < runtime.arenas.size(); ++index) simulation.build_area(Scope::arena(index), 0);

  // Only an authoritative named world starts its match here; a lobby world or a non-authoritative
  // one does not.
  if (authoritative && world_name) simulation.start_own_world_match();
  return simulation;
}

NetId Simulation::add_player(PlayerId id, std::string_view name) {
  // A repeated add is a no-op that answers the existing NetId; the name passed the second time is
  // ignored.
  if (const auto existing = players.find(id); existing != players.end()) return existing->second.net_id;

  const Scope start_scope = world_name ? Scope::arena(0) : Scope::lobby();
  const game::Area* start_area = runtime.area(start_scope);
  const std::optional<std::size_t> team = runtime.smallest_team(start_scope);
  // The palette is indexed by id modulo its six entries (id 8 gets entry 2); a team in the start
  // area overrides it with the team's colour.
  vexa_core::Rgb colour = player_palette[id.value % player_palette.size()];
  if (team && start_area != nullptr) colour = start_area->teams[*team].colour;
  // Without a start area the character spawns at the origin.
  Vec3 position = start_area != nullptr ? start_area->spawn_point(id.value) : Vec3{};
  // A spawn point that the physics world refuses (not finite) puts the player
  // at the origin rather than leaving it without a body.
  auto body = physics.add_character(position, id);
  if (!body) {
    position = Vec3{};
    body = physics.add_character(position, id);
  }
  // The fallback assumes the physics world accepts the origin; a second refusal trips this assert.
  assert(body.has_value());

  const vexa_core::world::Transform transform{position, {}, {1.0F, 1.0F, 1.0F}};
  const auto spawned =
      world.spawn_primitive(transform, character_primitive(colour), vexa_core::world::ObjectKind::character(id));
  vexa_core::world::CharacterState state;
  state.position = position;
  [[maybe_unused]] const Character* character = world.entities.insert(spawned.entity, Character{state, *body});
  assert(character != nullptr && "объект только что создан");
  // The slot's input starts empty, so the character stands still until set_input gives it one.
  players[id] = PlayerSlot{spawned.entity, spawned.id, {}};

  game::PlayerInfo info;
  info.team = team;
  info.name = std::string(name);
  info.scope = start_scope;
  if (game) info.look = game->looks.base;
  // Health starts full in a game with health, else at 0.
  info.health = runtime.max_health.value_or(0.0F);
  runtime.players[id] = std::move(info);
  runtime.look_changed.push_back(id);
  runtime.emit_player(id, game::events::PlayerJoin{id, std::string(name)});
  // The NetId of the new character entity, the same value any later add_player for this id
  // returns.
  return spawned.id;
}

void Simulation::set_player_scope(PlayerId player, Scope scope) {
  // An unknown player is ignored; only the recorded scope changes, and the character is not moved.
  if (auto* found = runtime.known_player(player); found != nullptr) found->scope = scope;
}

Scope Simulation::scope_of(PlayerId player) const { return runtime.scope_of(player); }

std::vector<PlayerId> Simulation::players_in(Scope scope) const { return runtime.players_in(scope); }

std::vector<const game::Area*> Simulation::areas() const { return runtime.areas(); }

void Simulation::set_player_state(PlayerId player, const vexa_core::world::CharacterState& state) {
  const auto slot = players.find(player);
  // A player without a slot or character entity is ignored.
  if (slot == players.end()) return;
  Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return;
  character->state = state;
  // The physics body and the drawn transform are both moved, so physics and drawing agree before
  // the next step.
  physics.teleport_character(character->body, state.position);
  if (auto* transform = world.entities.get<vexa_core::world::Transform>(slot->second.character)) {
    transform->translation = state.position;
  }
}

void Simulation::respawn(PlayerId player) {
  if (!players.contains(player)) return;
  // The player leaves any vehicle seat before being placed.
  unseat_player(player);
  auto* info = runtime.known_player(player);
  Vec3 position{};
  // The player's own spawn wins, then its area's spawn point, else the origin.
  if (info != nullptr && info->spawn) {
    position = *info->spawn;
  } else if (const game::Area* area = runtime.area(runtime.scope_of(player))) {
    position = area->spawn_point(player.value);
  }
  vexa_core::world::CharacterState state;
  state.position = position;
  set_player_state(player, state);
  // Health is refilled only in a game with health, and the Respawn event is emitted even for a
  // player the runtime does not know.
  if (info != nullptr && runtime.max_health) info->health = *runtime.max_health;
  runtime.emit_player(player, game::events::Respawn{player});
}

}  // namespace vexa_sim
