// The game view's side of online motion: snapshots taken in, the own
// character reconciled with the server's newest state once the frame's
// messages are taken, and its view advanced after every tick (the pure rules
// are in prediction.cpp).

#include <algorithm>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/kept_snapshots.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_client::game {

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

  const vexa_net::PlayerState* mine = nullptr;  // the last entry of the own player
  if (own_id) {
    for (const auto& player : message.players) {
      if (player.player == *own_id) mine = &player;
    }
  }
  if (mine != nullptr) take_own_state(*mine, message.tick);

  // The oldest snapshots go for the count and the byte budget; the storage of
  // one dropped is reused, and the entries copied over its own keep the
  // capacity of their texts and lists.
  Snapshot snapshot = make_room_for_snapshot(snapshots, storage_bytes(message.moved, message.objects, message.players));
  snapshot.tick = message.tick;
  snapshot.transforms.swap(message.moved);
  snapshot.objects.swap(message.objects);
  std::sort(snapshot.objects.begin(), snapshot.objects.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  snapshot.players.reserve(message.players.size());  // no room left to spare by growth
  std::size_t others = 0;
  for (const auto& player : message.players) {
    if (own_id && player.player == *own_id) continue;
    if (others == snapshot.players.size()) snapshot.players.emplace_back();
    snapshot.players[others++] = player;
  }
  snapshot.players.resize(others);
  std::sort(snapshot.players.begin(), snapshot.players.end(),
            [](const auto& a, const auto& b) { return a.character < b.character; });
  players.swap(message.players);
  keep_snapshot(snapshots, std::move(snapshot));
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
  // The replay waits for the frame's messages to end: a newer own state makes
  // this one's replay void, and a flood of them, alone or with other small
  // messages between, must not cost one each.
  own_state_tick_ = snapshot_tick;
}

void Game::reconcile_own_player() {
  if (!own_state_tick_) return;
  const std::uint64_t snapshot_tick = *own_state_tick_;
  own_state_tick_.reset();
  if (!own_id || !own_state) return;
  replay_.clear();
  for (const auto& [seq, input] : pending_inputs) replay_.push_back(input);
  sim.reconcile_player(*own_id, own_state->state, snapshot_tick, replay_);
  replayed_inputs += replay_.size();
  const Vec3 predicted = sim.player_position(*own_id).value_or(own_state->state.position);
  reconcile_own_view(own, predicted);
}

}  // namespace vexa_client::game
