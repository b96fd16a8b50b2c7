// The per-player accessors of movement: input, state, position, teleport, aim,
// traits, permissions, respawn point, and reconciling a predicted character
// with the server.

#include <algorithm>
#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

// How far an aim ray reaches, metres.
constexpr float aim_reach = 80.0F;

// NaN or infinity becomes the neutral multiplier 1; finite values pass through unchanged.
float finite_multiplier(float value) { return std::isfinite(value) ? value : 1.0F; }

// Maps a requested change onto a stored override: Keep leaves it, Allowed and Forbidden set it,
// and LiquidDefault clears it to none. A value outside the enum also keeps it.
std::optional<bool> changed(std::optional<bool> permission, PermissionChange change) {
  switch (change) {
    case PermissionChange::Keep: return permission;
    case PermissionChange::Allowed: return true;
    case PermissionChange::Forbidden: return false;
    case PermissionChange::LiquidDefault: return std::nullopt;
  }
  return permission;
}

}  // namespace

// Returns a copy with each non-finite multiplier replaced by 1; swim, dive and frozen are left as
// given.
vexa_physics::Traits finite_traits(vexa_physics::Traits traits) {
  traits.speed = finite_multiplier(traits.speed);
  traits.jump = finite_multiplier(traits.jump);
  traits.scale = finite_multiplier(traits.scale);
  return traits;
}

void Simulation::reconcile_player(PlayerId player, vexa_core::world::CharacterState state,
                                  std::uint64_t state_tick, std::span<const vexa_core::world::PlayerInput> inputs) {
  if (state.platform) {
    // A snapshot has just placed the platform where the server had it at its
    // tick; the replay runs at the current tick, and the rider carried up to
    // it must find the platform there too.
    if (const auto index = runtime.live_by_net_id(*state.platform)) {
      game::RuntimeObject& platform = runtime.objects[*index];
      // The pose is set only when it differs, so a platform already in place is not moved again.
      if (platform.body && platform.posed_at != platform.position_at(tick)) {
        platform.posed_at = platform.position_at(tick);
        physics.set_kinematic_pose(*platform.body, vexa_physics::Pose{*platform.posed_at, platform.placement.rotation});
      }
    }
    // The rider is shifted by how far the platform moved from state_tick to now: if the platform
    // is now 2 m higher, the state is lifted by 2 m.
    if (const auto delta = runtime.mover_delta(*state.platform, state_tick, tick)) {
      state.position = state.position + *delta;
    }
  }
  // The server state is taken first, then the given inputs are replayed on top of it in order.
  set_player_state(player, state);
  // Platforms stand still during the replay: both ticks are the current one.
  for (const auto& input : inputs) move_player_between(player, input, tick, tick);
}

void Simulation::set_input(PlayerId player, const vexa_core::world::PlayerInput& input) {
  // Inputs are sanitized before they are stored; players without a slot are ignored.
  if (const auto slot = players.find(player); slot != players.end()) slot->second.input = input.sanitized();
}

std::optional<std::pair<NetId, vexa_core::world::CharacterState>> Simulation::player_state(PlayerId player) const {
  const auto slot = players.find(player);
  if (slot == players.end()) return std::nullopt;
  const Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return std::nullopt;
  return std::pair{slot->second.net_id, character->state};
}

std::optional<Vec3> Simulation::player_position(PlayerId player) const {
  if (const auto state = player_state(player)) return state->second.position;
  return std::nullopt;
}

void Simulation::teleport(PlayerId player, Vec3 position) {
  if (!players.contains(player)) return;
  // Any seat is left first, so a driver's vehicle gets its body back. Every field of the new state
  // except position is its default.
  unseat_player(player);
  vexa_core::world::CharacterState state;
  state.position = position;
  set_player_state(player, state);
}

Vec3 Simulation::aim_point(std::optional<PlayerId> excluded, Vec3 origin, Vec3 direction) const {
  const float length = vexa_core::length(direction);
  // A direction of length 0.001 or less falls back to −Z; otherwise it is normalised. For example
  // (0, 0, −2) becomes (0, 0, −1), and with nothing hit the result is origin + (0, 0, −80).
  const Vec3 d = length > 0.001F ? direction * (1.0F / length) : Vec3{0.0F, 0.0F, -1.0F};
  // The aiming player's own character body is left out of the raycast.
  std::optional<vexa_physics::Body> excluded_body;
  if (excluded) {
    if (const auto slot = players.find(*excluded); slot != players.end()) {
      if (const Character* character = world.entities.get<Character>(slot->second.character)) {
        excluded_body = character->body;
      }
    }
  }
  float distance = aim_reach;
  if (const auto hit = physics.raycast(origin, d, aim_reach, excluded_body))
    distance = vexa_core::length(*hit - origin);
  // Detectors have no body, yet aiming at one must stop at it.
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed || object.body_def != vexa_game::file::BodyDef::trigger) continue;
    if (game::first_behavior<vexa_game::validate::Behavior::Detector>(object.behaviors) == nullptr) continue;
    const auto [hit, at] = object.ray_hit(origin, d, tick);
    if (hit && at < distance) distance = at;
  }
  return origin + d * distance;
}

vexa_physics::Traits Simulation::traits(PlayerId player) const {
  auto* info = runtime.known_player(player);
  return info == nullptr ? vexa_physics::Traits{} : info->traits;
}

void Simulation::set_traits(PlayerId player, const vexa_physics::Traits& traits) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return;
  vexa_physics::Traits& kept = info->traits;
  const float old_scale = kept.scale;
  // Scripts and snapshots may send NaN or infinity: such a multiplier counts
  // as 1, as the movers already treat it, so none is ever stored.
  kept.speed = std::clamp(finite_multiplier(traits.speed), 0.0F, 4.0F);
  kept.jump = std::clamp(finite_multiplier(traits.jump), 0.0F, 4.0F);
  // Scale is held to 0.5..3, the same bounds as set_scale, while speed and jump are held to 0..4:
  // speed 7 becomes 4, and NaN becomes 1.
  kept.scale = std::clamp(finite_multiplier(traits.scale), 0.5F, 3.0F);
  kept.swim = traits.swim;
  kept.dive = traits.dive;
  kept.frozen = traits.frozen;
  // Only a change of scale resizes the collider, and unlike apply_scale the character is not
  // lifted.
  if (kept.scale == old_scale) return;
  if (const auto slot = players.find(player); slot != players.end()) {
    if (const Character* character = world.entities.get<Character>(slot->second.character)) {
      physics.set_body_collider(character->body, info->body, kept.scale);
    }
  }
}

void Simulation::allow(PlayerId player, PermissionChange swim, PermissionChange dive) {
  // This goes through set_traits, so the other traits are re-clamped on the way.
  vexa_physics::Traits changed_traits = traits(player);
  changed_traits.swim = changed(changed_traits.swim, swim);
  changed_traits.dive = changed(changed_traits.dive, dive);
  set_traits(player, changed_traits);
}

void Simulation::set_spawn(PlayerId player, std::optional<Vec3> spawn) {
  if (auto* info = runtime.known_player(player); info != nullptr) info->spawn = spawn;
}

const game::PlayerInfo* Simulation::player_info(PlayerId player) const { return runtime.known_player(player); }

vexa_core::body::BodyParams Simulation::player_body(PlayerId player) const {
  auto* info = runtime.known_player(player);
  return info == nullptr ? vexa_core::body::BodyParams{} : info->body;
}

Vec3 Simulation::respawn_point(PlayerId player) const {
  if (auto* info = runtime.known_player(player); info != nullptr && info->spawn) {
    return *info->spawn;
  }
  // The order is: an explicit spawn, then the movement area's spawn point for this player's id,
  // then the origin.
  if (const game::Area* area = movement_area(player)) return area->spawn_point(player.value);
  return Vec3{};
}

}  // namespace vexa_sim
