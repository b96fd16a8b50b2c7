// The players stage of the tick, and the client's prediction: one character
// moved by one input from one tick to the next. It rides its platform, runs
// the mover of its body, is held inside (or outside) closed arenas, dies below
// the world or in kill zones, and is thrown up by jump pads.

#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_game::validate::Behavior;

// A character that falls this far below the world dies.
constexpr float fall_death_height = -60.0F;
// A jump pad throws only a character not already rising faster than this.
constexpr float jump_pad_max_rise = 7.0F;
// Holding jump on a pad throws this much higher.
constexpr float jump_pad_boost = 1.35F;

// `velocity` without its part that points along `direction` (x, z) against it.
vexa_core::Vec2 without_component(vexa_core::Vec2 velocity, float direction_x, float direction_z) {
  const float along = velocity.x * direction_x + velocity.y * direction_z;
  const float length_squared = direction_x * direction_x + direction_z * direction_z;
  if (!(along < 0.0F) || length_squared <= 0.0F) return velocity;
  const float share = along / length_squared;
  return {velocity.x - share * direction_x, velocity.y - share * direction_z};
}

}  // namespace

const game::Area* Simulation::movement_area(PlayerId player) const {
  auto* info = runtime.known_player(player);
  if (info == nullptr || info->scope.is_lobby()) return runtime.lobby ? &*runtime.lobby : nullptr;
  return runtime.area(info->scope);
}

void Simulation::move_player_between(PlayerId player, const vexa_core::world::PlayerInput& input,
                                     std::uint64_t from_tick, std::uint64_t to_tick) {
  const auto slot = players.find(player);
  if (slot == players.end()) return;
  const game::PlayerInfo* info = runtime.known_player(player);
  // Passengers are placed by the vehicles stage.
  if (info != nullptr && info->seat && !info->driving) return;
  Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return;
  vexa_core::world::CharacterState state = character->state;
  const vexa_physics::Body body = character->body;

  bool carried = false;
  if (state.platform) {
    if (const auto delta = runtime.mover_delta(*state.platform, from_tick, to_tick)) {
      state.position = state.position + *delta;
      carried = true;
    }
  }

  // As movement_area and scope_of answer, from the player's entry found above.
  const game::Area* area = info == nullptr || info->scope.is_lobby() ? (runtime.lobby ? &*runtime.lobby : nullptr)
                                                                     : runtime.area(info->scope);
  vexa_physics::Traits traits = info != nullptr ? finite_traits(info->traits) : vexa_physics::Traits{};
  traits.frozen = traits.frozen || (area != nullptr && area->phase != vexa_core::world::RoundPhase::Playing);
  const vexa_core::body::BodyParams params = info != nullptr ? info->body : vexa_core::body::BodyParams{};
  const Medium medium = medium_at(params, traits.scale, state.position, to_tick);
  const Vec3 start = state.position;

  const auto ground = physics.step_body(body, state, input, params, traits, medium, carried);
  state.platform.reset();
  if (ground) {
    if (const auto found = runtime.by_body.find(*ground);
        found != runtime.by_body.end() && !runtime.objects[found->second].removed) {
      state.platform = runtime.objects[found->second].net_id;
    }
  }

  // Closed arenas keep their match players in and everybody else out.
  const Scope scope = info != nullptr ? info->scope : Scope::lobby();
  bool held = false;
  for (const game::Area& arena : runtime.arenas) {
    if (!arena.closed || !arena.bounds || !arena.match_id) continue;
    const bool member = scope == arena.scope;
    if (member != arena.bounds->contains(start)) continue;
    const auto hold = arena.bounds->hold(start, state.position);
    if (!hold) continue;
    held = true;
    state.position = hold->position;
    state.velocity = without_component(state.velocity, hold->normal.x, hold->normal.z);
    if (hold->normal.y * state.vertical_speed < 0.0F) state.vertical_speed = 0.0F;
  }
  // The mover committed the unheld position; the body must not wait a tick
  // outside the boundary.
  if (held) physics.commit(body, state.position, state.heading);

  std::optional<std::string_view> cause;
  if (state.position.y < fall_death_height) cause = std::string_view{};
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed || object.body_def != vexa_game::file::BodyDef::trigger || object.scope != scope) continue;
    if (!object.contains(state.position, to_tick)) continue;
    for (const Behavior& behavior : object.behaviors) {
      if (std::holds_alternative<Behavior::KillZone>(behavior.value)) {
        cause = object.name;
      } else if (const auto* pad = std::get_if<Behavior::JumpPad>(&behavior.value)) {
        if (state.vertical_speed <= jump_pad_max_rise) {
          state.vertical_speed = pad->speed * (input.jump ? jump_pad_boost : 1.0F);
          state.grounded = false;
          state.platform.reset();
        }
      }
    }
  }

  if (!cause) {
    character->state = state;
    if (auto* transform = world.entities.get<vexa_core::world::Transform>(slot->second.character)) {
      transform->translation = state.position;
    }
    return;
  }
  // A driver who dies leaves the vehicle where it was driven to, not at the
  // driver's spawn: the seat is left before the character moves.
  character->state = state;
  const std::string died_of(*cause);
  vexa_core::world::CharacterState reborn;
  reborn.position = respawn_point(player);
  if (authoritative) {
    runtime.emit_player(player, game::events::Died{player, died_of});
    runtime.emit_player(player, game::events::Respawn{player});
  }
  unseat_player(player);
  set_player_state(player, reborn);
}

}  // namespace vexa_sim
