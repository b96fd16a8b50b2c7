// Snapshots, the server clock, reconciliation of the own character and its
// smoothed view.

#include "vexa_client/game/prediction.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "vexa_client/game/game.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_client::game {

namespace {

const vexa_core::world::Transform* find_transform(const Snapshot& snapshot, NetId id) {
  const auto& list = snapshot.transforms;
  const auto at = std::lower_bound(list.begin(), list.end(), id,
                                   [](const auto& entry, NetId wanted) { return entry.first < wanted; });
  return at != list.end() && at->first == id ? &at->second : nullptr;
}

}  // namespace

double smoothed_clock_offset(std::optional<double> previous, std::uint64_t server_tick, double clock) {
  const double observed = static_cast<double>(server_tick) - clock;
  if (previous && std::abs(observed - *previous) < clock_reset_ticks) {
    return *previous + (observed - *previous) * clock_smoothing;
  }
  return observed;
}

float smoothed_backlog(std::optional<float> previous, std::int8_t reported) {
  const auto b = static_cast<float>(reported);
  return previous ? *previous + (b - *previous) * backlog_smoothing : b;
}

float time_scale_for(float backlog) {
  const float missing = target_backlog - backlog;
  if (missing > 0.0F) return 1.0F + std::min(0.03F * missing, 0.12F);
  return 1.0F + std::max(0.015F * missing, -0.03F);
}

std::optional<vexa_core::world::Transform> Interpolation::moved(NetId id) const {
  const vexa_core::world::Transform* end = find_transform(*to, id);
  if (end == nullptr) return std::nullopt;
  const vexa_core::world::Transform* start = find_transform(*from, id);
  if (start == nullptr) start = end;
  vexa_core::world::Transform result;
  result.rotation = vexa_core::from_glm(
      glm::slerp(vexa_core::to_glm(start->rotation), vexa_core::to_glm(end->rotation), alpha));
  result.translation = vexa_core::mix(start->translation, end->translation, alpha);
  result.scale = end->scale;
  return result;
}

void advance_own_view(OwnView& view, Vec3 now, bool grounded_now, bool on_mover) {
  if (vexa_core::length(now - view.position) > snap_distance) {
    view.prev_position = now;  // a teleport is shown at once
    view.step_offset = 0.0F;
  }
  const float limit = std::max(15.0F * std::abs(view.step_offset), 2.0F) * vexa_core::time::tick_seconds;
  view.step_offset -= std::clamp(view.step_offset, -limit, limit);
  if (!on_mover && view.grounded && grounded_now) {
    const float dy = now.y - view.position.y;
    // A step up a stair is drawn as a smooth rise instead of a jump.
    if (std::abs(dy) > min_stair_step) {
      view.step_offset = std::clamp(view.step_offset - dy, -max_stair_offset, max_stair_offset);
    }
  }
  view.grounded = grounded_now;
  view.position = now;
}

void reconcile_own_view(OwnView& view, Vec3 predicted) {
  if (!view.ready) {
    view = OwnView{predicted, predicted, {}, 0.0F, 0.0F, false, true};
    return;
  }
  const Vec3 moved = predicted - view.position;
  view.prev_position += moved;
  view.position = predicted;
  view.correction -= moved;
  if (vexa_core::length(view.correction) > snap_distance) view.correction = {};
}

Vec3 smoothed_position(const OwnView& view, float fraction) {
  Vec3 result = vexa_core::mix(view.prev_position, view.position, fraction) + view.correction;
  result.y += view.prev_step_offset * (1.0F - fraction) + view.step_offset * fraction;
  return result;
}

std::optional<Interpolation> Game::interpolation() const { return interpolate(snapshots, clock_offset, clock); }

void Game::own_view_after_tick() {
  own.prev_position = own.position;
  own.prev_step_offset = own.step_offset;
  const auto state = sim.player_state(*own_id);
  if (!state) return;
  const auto& character = state->second;
  const bool on_mover = character.platform && sim.runtime.mover_delta(*character.platform, 0, 1).has_value();
  advance_own_view(own, character.position, character.grounded, on_mover);
}

void Game::take_snapshot(vexa_net::ServerMsg::Snapshot& message) {
  if (!snapshots.empty() && message.tick <= snapshots.back().tick) return;
  clock_offset = smoothed_clock_offset(clock_offset, message.tick, clock);
  sim.apply_sync(message.sync);
  for (const auto& [id, pose] : message.moved) sim.mirror_pose(id, pose);

  const vexa_net::PlayerState* mine = nullptr;
  if (own_id) {
    for (const auto& player : message.players) {
      if (player.player == *own_id) mine = &player;
    }
  }
  if (mine != nullptr) take_own_state(*mine, message.tick);

  // The oldest snapshot's storage is reused once the buffer is full.
  Snapshot snapshot;
  if (snapshots.size() >= max_snapshots) {
    snapshot = std::move(snapshots.front());
    snapshots.pop_front();
  }
  snapshot.tick = message.tick;
  snapshot.transforms.swap(message.moved);
  snapshot.objects.swap(message.objects);
  snapshot.riders.clear();
  for (const auto& player : message.players) {
    if (own_id && player.player == *own_id) continue;
    vexa_net::ObjectState object;
    object.id = player.character;
    object.kind = vexa_core::world::ObjectKind::character(player.player);
    object.translation = player.state.position;
    object.primitive = player.primitive;
    snapshot.objects.push_back(std::move(object));
    if (player.state.platform) snapshot.riders.emplace_back(player.character, *player.state.platform);
  }
  std::sort(snapshot.objects.begin(), snapshot.objects.end(),
                   [](const auto& a, const auto& b) { return a.id < b.id; });
  players.swap(message.players);
  snapshots.push_back(std::move(snapshot));
}

void Game::take_own_state(const vexa_net::PlayerState& state, std::uint64_t snapshot_tick) {
  own_state = state;
  backlog = smoothed_backlog(backlog, state.input_backlog);
  time_scale = time_scale_for(*backlog);
  own_net_id = state.character;
  own_primitive = state.primitive;
  while (!pending_inputs.empty() && pending_inputs.front().first <= state.acked_input) pending_inputs.pop_front();
  sim.tick = snapshot_tick + pending_inputs.size();

  sim.add_player(*own_id, state.name);
  sim.set_traits(*own_id, vexa_physics::Traits{state.speed_factor, state.jump_factor, state.scale, state.swim,
                                               state.dive, state.frozen});
  if (state.body != sim.player_body(*own_id)) (void)sim.set_body(*own_id, state.body);
  sim.set_player_scope(*own_id, state.scope);

  replay_.clear();
  for (const auto& [seq, input] : pending_inputs) replay_.push_back(input);
  sim.reconcile_player(*own_id, state.state, snapshot_tick, replay_);
  const Vec3 predicted = sim.player_position(*own_id).value_or(state.state.position);
  reconcile_own_view(own, predicted);
}

}  // namespace vexa_client::game
