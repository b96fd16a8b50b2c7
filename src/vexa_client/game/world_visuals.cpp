// The world visuals: a frame's drawable pieces from the local simulation
// and, online, from the snapshots, with the animation memory of every drawn
// character and rig.

#include "vexa_client/game/world_visuals.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <tuple>

#include "vexa_client/game/prediction.hpp"
#include "vexa_client/game/visuals_budget.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {
namespace {

using vexa_core::Vec3;
using vexa_core::body::BodyKind;
using vexa_core::character::Rig;
using vexa_core::world::Transform;

// The yaw of a rotation: the first angle of its Y-X-Z decomposition.
float yaw_of(vexa_core::Quat q) {
  // For a pure turn of angle a about the up axis, q = (0, sin(a/2), 0, cos(a/2)), and the formula
  // gives atan2(sin a, cos a) = a; a quarter turn returns pi/2.
  return std::atan2(2.0F * (q.x * q.z + q.w * q.y), 1.0F - 2.0F * (q.x * q.x + q.y * q.y));
}

// True only when all ten numbers of translation, rotation and scale are finite; build drops any
// piece that fails this, and push_character uses it to pick a character's listed place.
bool finite(const Transform& transform) {
  const Vec3& t = transform.translation;
  const vexa_core::Quat& r = transform.rotation;
  const Vec3& s = transform.scale;
  return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) && std::isfinite(r.x) && std::isfinite(r.y) &&
         std::isfinite(r.z) && std::isfinite(r.w) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
}

// Every liquid volume is drawn as a cube in the liquid's colour, with the same fixed material
// values.
vexa_core::world::Primitive liquid_primitive(const vexa_core::liquid::LiquidLook& look) {
  return {vexa_core::world::Shape::Cube, look.color, {0.08F, 0.0F, 0.0F, false}};
}

// Walkers and mounts face where their player looks; every other body turns
// with its own heading.
bool faces_look(BodyKind kind) { return (static_cast<unsigned>(kind) & 3U) == 0U; }

}  // namespace

namespace {
// The lists a frame may draw from, as DrawCandidate::source.
enum Source : std::uint8_t { simulation_objects, snapshot_objects, snapshot_players };
}  // namespace

// Working buffers kept behind a pointer across builds, so their capacity carries over from frame
// to frame.
struct WorldVisuals::Scratch {
  std::vector<vexa_sim::DrawnPrimitive> drawn;
  std::vector<std::tuple<PlayerId, NetId, std::uint8_t>> seated;  // (player, vehicle, seat), ascending
  // The newest state of each player drawn from the snapshots, by player id.
  std::vector<std::pair<PlayerId, const vexa_net::PlayerState*>> newest;
  std::vector<DrawCandidate> near_characters;
  std::vector<DrawCandidate> near_objects;
  // Per entry of `drawn`, the snapshot's objects and its players: drawn this frame.
  std::vector<std::uint8_t> keep_drawn;
  std::vector<std::uint8_t> keep_objects;
  std::vector<std::uint8_t> keep_players;
  // One posing result reused by every pose call; its parts are copied out right after each call,
  // before the next character or rig overwrites them.
  character::Posed posed;
  std::vector<std::pair<std::string_view, Rig>> builtin_rigs;  // filled on first need
  // The last fallback look, for a player with neither a received look nor a recorded one.
  Rig humanoid = Rig::humanoid();

  // Fills the list once, from those built-in names that Rig::builtin can make, then searches it
  // linearly; returns null when the name is not a built-in rig.
  const Rig* builtin(std::string_view name) {
    if (builtin_rigs.empty()) {
      for (std::string_view rig_name : vexa_core::character::builtin_rig_names()) {
        if (auto rig = Rig::builtin(rig_name)) builtin_rigs.emplace_back(rig_name, std::move(*rig));
      }
    }
    for (const auto& [rig_name, rig] : builtin_rigs) {
      if (rig_name == name) return &rig;
    }
    return nullptr;
  }

  // The running game's rig of that name, else the built-in one.
  const Rig* rig(const vexa_sim::Simulation& simulation, std::string_view name) {
    // A name missing from the loaded game's rigs still falls back to a built-in rig.
    if (simulation.game) {
      if (const auto found = simulation.game->rigs.find(name); found != simulation.game->rigs.end()) return &found->second;
    }
    return builtin(name);
  }
};

// The scratch is allocated once per builder. The destructor and moves are defaulted here, where
// Scratch is a complete type, and a moved-from builder holds no scratch to build with.
WorldVisuals::WorldVisuals() : scratch_(std::make_unique<Scratch>()) {}
WorldVisuals::~WorldVisuals() = default;
WorldVisuals::WorldVisuals(WorldVisuals&&) noexcept = default;
WorldVisuals& WorldVisuals::operator=(WorldVisuals&&) noexcept = default;

float WorldVisuals::take_step(double clock) {
  // The clamp turns a clock that went back into 0 and any gap longer than 0.1 s into 0.1 s, so
  // motions never jump; a NaN passes std::clamp unchanged, hence the check below.
  const double dt = std::clamp(vexa_core::time::seconds_from_clock(clock - previous_clock_), 0.0, 0.1);
  previous_clock_ = clock;
  return std::isnan(dt) ? 0.0F : static_cast<float>(dt);
}

// The characters of the last build with their places, ordered by character id; the next build
// refills the span.
std::span<const DrawnCharacter> WorldVisuals::drawn_characters() const { return drawn_characters_; }

// Null for a player that no build has drawn, or whose memory forget_undrawn has dropped;
// rig_motion behaves the same way by owner.
const character::Motion* WorldVisuals::character_motion(PlayerId player) const {
  const auto found = character_motions_.find(player);
  return found == character_motions_.end() ? nullptr : &found->second.motion;
}

const character::Motion* WorldVisuals::rig_motion(NetId owner) const {
  const auto found = rig_motions_.find(owner);
  return found == rig_motions_.end() ? nullptr : &found->second.motion;
}

void WorldVisuals::push_rig(std::vector<Visual>& out, NetId owner, const Transform& transform,
                            const character::LookView& look, BodyKind body, vexa_core::Rgb tint, float dt) {
  // The memory is created on the first draw. drawn_in marks it as drawn in this build, which is
  // the mark forget_undrawn compares against when it ends the build.
  Remembered& remembered = rig_motions_[owner];
  remembered.drawn_in = builds_;
  character::Motion& motion = remembered.motion;
  const float heading = yaw_of(transform.rotation);
  // The last three arguments sit where push_character passes turning, charging and whether a named
  // pose is set, so a rig always turns and never charges or poses.
  motion.advance(transform.translation, dt, heading, true, false, false);
  motion.body_yaw = motion.previous_heading;  // the heading as advance took it: finite
  character::PoseInput input;
  input.look_yaw = heading;
  input.color = tint;
  input.body_kind = static_cast<std::uint8_t>(body);
  character::pose(transform.translation, motion, input, look, scratch_->posed);
  for (std::size_t k = 0; k < scratch_->posed.parts.size(); ++k) {
    const character::PosedPart& part = scratch_->posed.parts[k];
    out.push_back(Visual{std::nullopt,
                         {part.shape, part.color, part.material},
                         owner,
                         static_cast<std::uint8_t>(std::min<std::size_t>(k, held_item_part - 1)),
                         {part.position, part.rotation, part.scale}});
  }
}

void WorldVisuals::push_character(std::vector<Visual>& out, PlayerId player, NetId character_id, Vec3 position,
                                  const character::PoseInput& given, const vexa_core::world::HeldItem* held,
                                  float state_yaw, const character::LookView& look, float dt) {
  // Marks where this character's pieces start in out, so that the listed place is looked for among
  // its own pieces only.
  const std::size_t first_piece = out.size();
  Remembered& remembered = character_motions_[player];
  remembered.drawn_in = builds_;
  character::Motion& motion = remembered.motion;
  const bool seated = given.seated;
  // An unseated walker or mount faces the look yaw and gets turn false, unless a charge or hold
  // below sets it; seated riders and other bodies take the state's heading and turn to it.
  const bool looking = !seated && faces_look(static_cast<BodyKind>(given.body_kind));
  const float heading = looking ? given.look_yaw : state_yaw;
  bool turn = !looking;
  character::PoseInput input = given;
  // A rider is posed as a sitting walker whatever its body: in the seated pose unless a named pose
  // is set, still, grounded and not swimming.
  if (seated) {
    if (!input.pose) input.pose = character::seated_pose;
    input.vertical_speed = 0.0F;
    input.grounded = true;
    input.swimming = false;
    input.body_kind = static_cast<std::uint8_t>(BodyKind::Walker);
  }
  // Charging, a charge value, or a hold value from 1 to 3 makes even a look-facing body turn.
  turn = turn || input.charge.has_value() || input.charging || (input.hold >= 1 && input.hold <= 3);
  motion.advance(position, dt, heading, turn, input.charging, input.pose.has_value());
  if (seated) motion.body_yaw = motion.previous_heading;  // the heading as advance took it: finite

  character::Posed& posed = scratch_->posed;
  character::pose(position, motion, input, look, posed);
  for (std::size_t k = 0; k < posed.parts.size(); ++k) {
    const character::PosedPart& part = posed.parts[k];
    out.push_back(Visual{std::nullopt,
                         {part.shape, part.color, part.material},
                         character_id,
                         static_cast<std::uint8_t>(std::min<std::size_t>(k, held_item_part - 1)),
                         {part.position, part.rotation, part.scale}});
  }
  if (held != nullptr && posed.held) {
    // The held piece scales with the look: an item of size (1, 1, 1) on a look of scale 2 is drawn
    // at 1.2. Nothing is drawn when posing gives no hand place.
    const float size = 0.6F * look.scale;
    out.push_back(Visual{std::nullopt,
                         held->primitive,
                         character_id,
                         held_item_part,
                         {posed.held->position, posed.held->rotation,
                          held->size * size}});
  }
  // The first piece with a finite place gives the character's listed place; a character whose
  // pieces are all non-finite is not listed, and build later drops those pieces.
  const auto placed = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(first_piece), out.end(),
                                   [](const Visual& visual) { return finite(visual.transform); });
  if (placed != out.end()) drawn_characters_.push_back({character_id, placed->transform.translation});
}

// Where one frame's characters take their seats, vehicles, looks and held
// items from: the local simulation, and online the newest player states.
struct WorldVisuals::CharacterSources {
  // These fields refer to the build's input and scratch, so a sources object is good only within
  // the build that made it.
  const VisualsInput& input;
  const vexa_sim::Simulation& simulation;
  const std::vector<std::tuple<PlayerId, NetId, std::uint8_t>>& seated;
  const std::vector<std::pair<PlayerId, const vexa_net::PlayerState*>>& newest;
  const Rig& humanoid;

  const vexa_sim::game::PlayerInfo* info(PlayerId player) const {
    return simulation.runtime.known_player(player);
  }

  // The player's first state in the newest snapshot, for a player this frame draws.
  const vexa_net::PlayerState* newest_state(PlayerId player) const {
    // After choose_drawn, newest is sorted by player and holds one entry per player, so halving
    // finds it; returns null for a player not chosen this frame or without a state in
    // input.players.
    const auto found = std::lower_bound(newest.begin(), newest.end(), player,
                                        [](const auto& entry, PlayerId id) { return entry.first < id; });
    return found != newest.end() && found->first == player ? found->second : nullptr;
  }

  // The look received from the server, else the player's own, else the humanoid.
  character::LookView look(PlayerId player) const {
    // looks may be null; in that case, and for a player the map lacks, the simulation's record is
    // used.
    if (input.looks != nullptr) {
      if (const auto found = input.looks->find(player); found != input.looks->end()) return found->second;
    }
    if (const auto* record = info(player)) return record->look;
    return character::LookView(humanoid);
  }

  std::optional<Transform> vehicle_drawn_pose(NetId vehicle) const {
    return game::vehicle_drawn_pose(simulation, vehicle, input.own_id, input.own_position, input.interpolation);
  }

  // The player's first seat, by vehicle and seat number.
  std::vector<std::tuple<PlayerId, NetId, std::uint8_t>>::const_iterator seat_of(PlayerId player) const {
    // seated sorts as tuples, so a player's entries sit together in vehicle-then-seat order, and
    // lower_bound lands on the first of them.
    const auto seat = std::lower_bound(seated.begin(), seated.end(), player,
                                       [](const auto& entry, PlayerId id) { return std::get<0>(entry) < id; });
    return seat != seated.end() && std::get<0>(*seat) == player ? seat : seated.end();
  }

  // None when the player sits nowhere or the vehicle has no drawn pose; the caller then keeps the
  // character where it stands.
  std::optional<Vec3> seat_world(PlayerId player) const {
    const auto seat = seat_of(player);
    if (seat == seated.end()) return std::nullopt;
    const auto vehicle = vehicle_drawn_pose(std::get<1>(*seat));
    if (!vehicle) return std::nullopt;
    return game::seat_world(simulation, std::get<1>(*seat), std::get<2>(*seat), *vehicle, look(player));
  }

  bool is_seated(PlayerId player) const { return seat_of(player) != seated.end(); }

  const vexa_core::world::HeldItem* held_item(PlayerId player) const {
    const auto* record = info(player);
    // A held look needs a selected slot inside the inventory and a look registered for that item's
    // kind; otherwise the result is null.
    if (record == nullptr || !record->selected_slot || *record->selected_slot >= record->inventory.size()) return nullptr;
    const auto found = simulation.runtime.held_looks.find(record->inventory[*record->selected_slot].kind);
    return found == simulation.runtime.held_looks.end() ? nullptr : &found->second;
  }
};

// One player's character as a frame draws it, from whichever side knows the
// player: the offline simulation, another player's newest state, or the own
// prediction.
struct WorldVisuals::CharacterFacts {
  PlayerId player;
  NetId character;
  Vec3 position;  // where it stands unless seated
  const vexa_core::world::HeldItem* held = nullptr;
  vexa_core::Rgb tint;
  const vexa_core::world::CharacterState* state = nullptr;  // the state of its body, when known
  BodyKind body = BodyKind::Walker;
  std::optional<std::pair<std::string_view, std::uint64_t>> pose;  // (name, start tick)
  float look_yaw = 0.0F;
  float look_pitch = 0.0F;
  // Filled from the frame's input by the offline pass and for the own character; another player's
  // state gives only charging.
  std::optional<float> charge;
  bool charging = false;
};

// Seats the character, assembles its pose input (nothing in the hands while
// seated) and poses it.
void WorldVisuals::push_player_character(const CharacterSources& sources, const CharacterFacts& facts, float dt,
                                         std::vector<Visual>& out) {
  const bool seated = sources.is_seated(facts.player);
  // A seated character whose seat cannot be placed stays at its standing place.
  const Vec3 position = seated ? sources.seat_world(facts.player).value_or(facts.position) : facts.position;
  const vexa_core::world::HeldItem* held = facts.held;
  character::PoseInput input;
  // A seated character's hands hold nothing, though the item's size is still passed on.
  input.hold = held != nullptr && !seated ? static_cast<std::uint8_t>(held->hold) : character::nothing_held;
  if (held != nullptr) input.item_size = held->size;
  input.color = facts.tint;
  // Without a known state, these fields keep PoseInput's defaults.
  if (const auto* state = facts.state) {
    input.vertical_speed = state->vertical_speed;
    input.submersion = state->immersion;
    input.grounded = state->grounded;
    input.swimming = state->swimming;
  }
  input.seated = seated;
  input.body_kind = static_cast<std::uint8_t>(facts.body);
  input.charge = facts.charge;
  input.charging = facts.charging;
  // Named poses are resolved at the input's clock against the pose's start tick.
  input.pose = resolve_pose(sources.simulation, sources.input.clock, facts.pose);
  input.look_yaw = facts.look_yaw;
  input.look_pitch = facts.look_pitch;
  // The state's heading drives bodies that do not face the look; with no state the heading is 0.
  push_character(out, facts.player, facts.character, position, input, held,
                 facts.state != nullptr ? facts.state->heading : 0.0F, sources.look(facts.player), dt);
}

void WorldVisuals::choose_drawn(const VisualsInput& input) {
  Scratch& scratch = *scratch_;
  // With no own position, distances are measured from the origin.
  const Vec3 viewer = input.own_position.value_or(Vec3{});
  scratch.near_characters.clear();
  scratch.near_objects.clear();
  const auto consider = [&](Source source, std::size_t index, const Transform& at, bool character) {
    // Objects count to their surface, half their size from the centre.
    const float radius = character ? 0.0F : 0.5F * vexa_core::length(at.scale);
    auto& candidates = character ? scratch.near_characters : scratch.near_objects;
    candidates.push_back({distance_beyond(viewer, at.translation, radius), static_cast<std::uint32_t>(index), source});
  };
  for (std::size_t k = 0; k < scratch.drawn.size(); ++k) {
    const vexa_sim::DrawnPrimitive& drawn = scratch.drawn[k];
    const auto player = drawn.kind.character_of();
    if (player && input.online) continue;  // characters come from the snapshots
    consider(simulation_objects, k, drawn.transform, player.has_value());
    // The own character is drawn whatever else is near.
    if (player && input.own_id == player && input.own_net_id == drawn.id) scratch.near_characters.back().distance = -1.0F;
  }
  // Only the later snapshot offers candidates; the earlier one is read only to interpolate from.
  const Snapshot* later_snapshot = input.interpolation != nullptr ? input.interpolation->to : nullptr;
  const std::size_t object_count = later_snapshot != nullptr ? later_snapshot->objects.size() : 0;
  const std::size_t player_count = later_snapshot != nullptr ? later_snapshot->players.size() : 0;
  for (std::size_t k = 0; k < object_count; ++k) {
    const vexa_net::ObjectState& object = later_snapshot->objects[k];
    // A snapshot object that is a character counts against the character budget, not the object
    // budget.
    consider(snapshot_objects, k, Transform{object.translation, object.rotation, object.scale},
             object.kind.character_of().has_value());
  }
  for (std::size_t k = 0; k < player_count; ++k) {
    consider(snapshot_players, k, Transform{later_snapshot->players[k].state.position}, true);
  }
  keep_nearest(scratch.near_characters, input.budget.characters);
  keep_nearest(scratch.near_objects, input.budget.objects);

  // One flag per entry of each list, by index; the indexes that keep_nearest kept are set below.
  scratch.keep_drawn.assign(scratch.drawn.size(), 0);
  scratch.keep_objects.assign(object_count, 0);
  scratch.keep_players.assign(player_count, 0);
  scratch.newest.clear();
  for (const auto* candidates : {&scratch.near_characters, &scratch.near_objects}) {
    for (const DrawCandidate& kept : *candidates) {
      if (kept.source == simulation_objects) {
        scratch.keep_drawn[kept.index] = 1;
      } else if (kept.source == snapshot_objects) {
        scratch.keep_objects[kept.index] = 1;
        // Every kept player, whether it came as an object or as a player entry, is listed with no
        // state yet; the pass below fills in the states.
        if (const auto player = later_snapshot->objects[kept.index].kind.character_of()) {
          scratch.newest.emplace_back(*player, nullptr);
        }
      } else {
        scratch.keep_players[kept.index] = 1;
        scratch.newest.emplace_back(later_snapshot->players[kept.index].player, nullptr);
      }
    }
  }
  // One pass over the newest states finds those of the drawn players, the
  // first of each in the server's order.
  std::sort(scratch.newest.begin(), scratch.newest.end());
  // All entries are (player, null) at this point, so unique leaves one per player.
  scratch.newest.erase(std::unique(scratch.newest.begin(), scratch.newest.end()), scratch.newest.end());
  for (const vexa_net::PlayerState& state : input.players) {
    const auto found = std::lower_bound(scratch.newest.begin(), scratch.newest.end(), state.player,
                                        [](const auto& entry, PlayerId id) { return entry.first < id; });
    // Only a null entry is filled, so when input.players holds a player twice, the first state
    // wins.
    if (found != scratch.newest.end() && found->first == state.player && found->second == nullptr) {
      found->second = &state;
    }
  }
}

void WorldVisuals::forget_undrawn(const VisualsBudget& budget) {
  // Twice the budget leaves room for those that come and go at its edge;
  // past that, the memory of characters and rigs not drawn now is dropped.
  const std::uint64_t now = builds_++;
  const auto forget = [&](auto& motions, std::size_t kept) {
    // Pruning waits until a map outgrows twice its budget: with the default 256 characters plus
    // one for the own character, 514 memories stay, and at 515 all those not drawn now are
    // dropped.
    if (motions.size() <= 2 * kept) return;
    std::erase_if(motions, [&](const auto& entry) { return entry.second.drawn_in != now; });
  };
  forget(character_motions_, budget.characters + 1);
  forget(rig_motions_, budget.objects);
}

void WorldVisuals::build(const VisualsInput& input, std::vector<Visual>& out) {
  out.clear();
  drawn_characters_.clear();
  const vexa_sim::Simulation& simulation = input.simulation;
  // Each build takes one step from the previous build's clock, so a second build at the same clock
  // advances motions by 0.
  const float dt = take_step(input.clock);
  Scratch& scratch = *scratch_;

  scratch.seated.clear();
  for (const auto& object : simulation.runtime.objects) {
    if (object.removed || !object.vehicle) continue;
    const auto& occupants = object.vehicle->occupants;
    // Seats past 255 are not listed, since a seat number is a single byte.
    for (std::size_t seat = 0; seat < occupants.size() && seat <= 0xFF; ++seat) {
      if (occupants[seat]) scratch.seated.emplace_back(*occupants[seat], object.net_id, static_cast<std::uint8_t>(seat));
    }
  }
  // Sorted, so that a crowd's seats are found by halving.
  std::sort(scratch.seated.begin(), scratch.seated.end());
  simulation.visible_primitives(scratch.drawn);
  // choose_drawn reads the scratch.drawn just filled and sets the keep flags that the loops below
  // test.
  choose_drawn(input);

  const CharacterSources sources{input, simulation, scratch.seated, scratch.newest, scratch.humanoid};
  for (std::size_t k = 0; k < scratch.drawn.size(); ++k) {
    if (scratch.keep_drawn[k] == 0) continue;
    const vexa_sim::DrawnPrimitive& drawn = scratch.drawn[k];
    const auto object = simulation.runtime.by_net_id.find(drawn.id);
    if (object != simulation.runtime.by_net_id.end()) {
      const auto& rig_name = simulation.runtime.objects[object->second].rig;
      // An object with a known rig is posed as that rig; a vehicle stands at its drawn pose, and
      // anything else at the simulation's transform.
      if (const Rig* rig = rig_name ? scratch.rig(simulation, *rig_name) : nullptr) {
        const Transform transform = sources.vehicle_drawn_pose(drawn.id).value_or(drawn.transform);
        push_rig(out, drawn.id, transform, character::LookView(*rig),
                 simulation.vehicle_kind(drawn.id).value_or(BodyKind::Walker), drawn.primitive.color, dt);
        continue;
      }
    }
    // A liquid volume is drawn as a single cube piece that carries its look.
    if (const auto* liquid = simulation.liquid_of_object(drawn.id)) {
      out.push_back(Visual{liquid->look, liquid_primitive(liquid->look), drawn.id, 0, drawn.transform});
      continue;
    }
    const auto player = drawn.kind.character_of();
    if (!player) {
      Transform transform = drawn.transform;
      // Only dynamic objects take the interpolated pose, and only when the snapshots hold it.
      if (drawn.kind.is_dynamic() && input.interpolation != nullptr) {
        transform = input.interpolation->moved(drawn.id).value_or(transform);
      }
      out.push_back(Visual{std::nullopt, drawn.primitive, drawn.id, 0, transform});
      continue;
    }
    if (input.online) continue;  // characters come from the snapshots below

    Vec3 position = drawn.transform.translation;
    // A seated character sits where its seat is, the own one included.
    if (!sources.is_seated(*player) && input.own_id == player && input.own_net_id == drawn.id && input.own_position) {
      position = *input.own_position;
    }
    const auto state = simulation.player_state(*player);
    const auto* record = sources.info(*player);
    std::optional<std::pair<std::string_view, std::uint64_t>> pose;
    // A recorded pose is shown only before its until tick.
    if (record != nullptr && record->pose && simulation.tick < record->pose->until) {
      pose = std::pair{std::string_view(record->pose->name), record->pose->since};
    }
    push_player_character(sources,
                          {.player = *player,
                           .character = drawn.id,
                           .position = position,
                           .held = sources.held_item(*player),
                           .tint = drawn.primitive.color,
                           .state = state ? &state->second : nullptr,
                           .body = record != nullptr ? record->body.kind : BodyKind::Walker,
                           .pose = pose,
                           .look_yaw = input.look_yaw,
                           .look_pitch = input.look_pitch,
                           .charge = input.charge},
                          dt, out);
  }
  // The snapshot pass needs the interpolation's two snapshots, so it runs only when there is one.
  if (input.interpolation != nullptr) push_snapshot_objects(input, sources, dt, out);
  // A server may place a body anywhere, off the float range or at no number
  // at all: a piece without a finite place is left out of this frame.
  std::erase_if(out, [](const Visual& visual) { return !finite(visual.transform); });
  // Forgetting comes after every push, so each memory drawn in this build already carries this
  // build's mark.
  forget_undrawn(input.budget);
  // Drawn nearly in NetId order already: an insertion sort keeps equal ids in
  // the order drawn, without the buffer a stable sort takes.
  for (auto it = drawn_characters_.begin(); it != drawn_characters_.end(); ++it) {
    // upper_bound lands after equal ids, which keeps their order: [3, 5, 4] becomes [3, 4, 5] when
    // 4 is moved before 5.
    const auto place = std::upper_bound(drawn_characters_.begin(), it, *it,
                                        [](const auto& a, const auto& b) { return a.character < b.character; });
    std::rotate(place, it, std::next(it));
  }
}

void WorldVisuals::push_snapshot_objects(const VisualsInput& input, const CharacterSources& sources, float dt,
                                         std::vector<Visual>& out) {
  // Expects choose_drawn to have run with the same interpolation in this build, since the keep
  // flags are indexed by the later snapshot's lists.
  const Interpolation& between = *input.interpolation;
  const vexa_sim::Simulation& simulation = input.simulation;
  const auto pose_of = [](const vexa_net::PlayerState& state) {
    return state.pose ? std::optional(std::pair{std::string_view(state.pose->name), state.pose->start_tick})
                      : std::nullopt;
  };
  // Another player's character, drawn with the player's newest state; not
  // at all without one.
  const auto push_other_player = [&](PlayerId player, NetId character_id, Vec3 position) {
    // Players that the budget left out have no newest state here, so they are not drawn.
    const vexa_net::PlayerState* state = sources.newest_state(player);
    if (state == nullptr) return;
    push_player_character(sources,
                          {.player = player,
                           .character = character_id,
                           .position = position,
                           .held = state->held ? &*state->held : nullptr,
                           .tint = state->primitive.color,
                           .state = &state->state,
                           .body = state->body.kind,
                           .pose = pose_of(*state),
                           .look_yaw = state->aim_yaw,
                           .look_pitch = state->aim_pitch,
                           .charging = state->charging},
                          dt, out);
  };
  const auto push_object = [&](const vexa_net::ObjectState& object) {
    // The earlier snapshot's objects are sorted by id when taken, which lets halving find the same
    // object.
    const auto earlier = std::lower_bound(between.from->objects.begin(), between.from->objects.end(), object.id,
                                          [](const vexa_net::ObjectState& entry, NetId id) { return entry.id < id; });
    const bool found = earlier != between.from->objects.end() && earlier->id == object.id;
    // An object that is new in the later snapshot starts at its later place, so it appears without
    // sliding in.
    const vexa_net::ObjectState& start = found ? *earlier : object;
    Transform transform;
    // At alpha 0.25 the object is a quarter of the way from its earlier pose to its later one; the
    // scale is the later snapshot's alone.
    transform.rotation = vexa_core::from_glm(glm::slerp(vexa_core::to_glm(start.rotation), vexa_core::to_glm(object.rotation), between.alpha));
    transform.translation = vexa_core::from_glm(glm::mix(vexa_core::to_glm(start.translation), vexa_core::to_glm(object.translation), between.alpha));
    transform.scale = object.scale;
    if (const auto player = object.kind.character_of()) {
      push_other_player(*player, object.id, transform.translation);
    } else if (const Rig* rig = object.rig ? scratch_->rig(simulation, *object.rig) : nullptr) {
      push_rig(out, object.id, transform, character::LookView(*rig), BodyKind::Walker, object.primitive.color, dt);
    } else {
      out.push_back(Visual{std::nullopt, object.primitive, object.id, 0, transform});
    }
  };
  // A rider of a moving object is carried from the render tick to the simulation's.
  const auto push_player = [&](const vexa_net::PlayerState& player) {
    const auto& earlier_players = between.from->players;
    const auto earlier = std::lower_bound(earlier_players.begin(), earlier_players.end(), player.character,
                                          [](const vexa_net::PlayerState& entry, NetId id) { return entry.character < id; });
    const bool found = earlier != earlier_players.end() && earlier->character == player.character;
    // The same holds for players, matched by character: a player absent from the earlier snapshot
    // starts where the later one puts it.
    const Vec3 start = found ? earlier->state.position : player.state.position;
    Vec3 position = vexa_core::from_glm(glm::mix(vexa_core::to_glm(start), vexa_core::to_glm(player.state.position), between.alpha));
    if (player.state.platform) {
      // The render tick is rounded to whole ticks, so 99.6 becomes 100; the platform's motion from
      // that tick to the simulation's tick is added on top.
      const auto render_tick = static_cast<std::uint64_t>(std::llround(between.tick));
      if (const auto carried = simulation.runtime.mover_delta(*player.state.platform, render_tick, simulation.tick)) {
        position += *carried;
      }
    }
    push_other_player(player.player, player.character, position);
  };

  // Objects and other players from the snapshots, between the two around the
  // render tick, in NetId order.
  const auto& objects = between.to->objects;
  const auto& players = between.to->players;
  std::size_t next_object = 0;
  std::size_t next_player = 0;
  const Scratch& scratch = *scratch_;
  while (next_object < objects.size() || next_player < players.size()) {
    // Both lists are sorted by NetId (objects by id, players by character), so this merge emits
    // them in NetId order; on a tie the object goes first.
    const bool object_first = next_player == players.size() ||
                              (next_object < objects.size() && objects[next_object].id <= players[next_player].character);
    if (object_first) {
      if (scratch.keep_objects[next_object] != 0) push_object(objects[next_object]);
      ++next_object;
    } else {
      if (scratch.keep_players[next_player] != 0) push_player(players[next_player]);
      ++next_player;
    }
  }

  // The own character where the prediction puts it.
  if (!input.own_id || !input.own_net_id || !input.own_position || !input.own_primitive) return;
  // The own server state may be null; in that case the held item and pose are dropped and the body
  // is a walker.
  const vexa_net::PlayerState* own = input.own_state;
  // The motion state comes from the prediction, not from the server state.
  const auto predicted = simulation.player_state(*input.own_id);
  push_player_character(sources,
                        {.player = *input.own_id,
                         .character = *input.own_net_id,
                         .position = *input.own_position,
                         .held = own != nullptr && own->held ? &*own->held : nullptr,
                         .tint = input.own_primitive->color,
                         .state = predicted ? &predicted->second : nullptr,
                         .body = own != nullptr ? own->body.kind : BodyKind::Walker,
                         .pose = own != nullptr ? pose_of(*own) : std::nullopt,
                         .look_yaw = input.look_yaw,
                         .look_pitch = input.look_pitch,
                         .charge = input.charge},
                        dt, out);
}

}  // namespace vexa_client::game
