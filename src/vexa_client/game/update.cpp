// One frame of a game view: the server's messages handled within the frame's
// share of time (server_messages.cpp), the ticket polled, a reconnection started when
// due, the fixed ticks run (one input sent per tick online, the offline loop's
// server scripts after each tick offline), the client scripts run, the
// correction and the announcements aged.

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <variant>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_client/hud/build_hud.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::game {

void Game::update(float dt, const PlayerInput& input) {
  input_angles = {input.yaw, input.pitch};
  poll_network();
  poll_ticket();
  start_reconnect_if_due();

  const std::uint32_t ticks = step.advance(time_scale * dt);  // a negative or NaN time counts as 0
  if (ticks > 0 && own_id) run_ticks(ticks, input);
  clock = static_cast<double>(step.ticks) +
          std::min(static_cast<double>(step.backlog) / static_cast<double>(vexa_core::time::tick_seconds), 0.999);

  if (client_scripts && own.ready && vexa_sim::offline::client_scripts_due(last_script_tick, sim.tick)) {
    last_script_tick = sim.tick;
    run_client_scripts();
  }

  const float frame = std::isfinite(dt) && dt > 0.0F ? dt : 0.0F;
  const float decay = std::exp(-correction_decay_rate * frame);
  own.correction = own.correction * decay;

  while (!announcements.empty() && clock - announcement_lifetime_ticks > announcements.front().first) {
    announcements.pop_front();
  }
  // Only the newest are ever shown: a server sending line after line must
  // not pile them up for their whole seven seconds.
  while (announcements.size() > shown_announcements) announcements.pop_front();
  tell_repeated_announcements();
}

// Whatever is queued, until the frame's share of time is spent: the first
// message of a frame whatever it costs, so that every frame makes progress
// and a costly message (a welcome loads a whole game) delays it by itself.
// The own player is reconciled once, after the frame's messages (and before
// a welcome, a refusal or the end, see take), so that a message's cost does
// not grow with the inputs still unacknowledged.
void Game::poll_network() {
  const auto started = message_budget.now();
  bool first = true;
  while (connection && !connection->closed()) {
    const net::NetEvent* next = connection->peek();
    if (next == nullptr) break;
    if (std::holds_alternative<net::Data>(*next)) {
      if (!first && message_budget.now() - started >= message_budget.per_frame) break;
      first = false;
    }
    std::optional<net::NetEvent> event = connection->poll();
    if (auto* closed = std::get_if<net::Closed>(&*event)) {
      reconcile_own_player();
      if (closed->dropped_texts > 0) game_log()->warn(say(texts::server_texts_dropped_at_end, closed->dropped_texts));
      connection.reset();
      lost_connection(std::move(closed->reason));
      return;
    }
    if (std::holds_alternative<net::Connected>(*event)) {
      send(vexa_net::ClientMsg{vexa_net::ClientMsg::Hello{vexa_net::PROTOCOL, options.name, options.play,
                                                          options.token, options.ticket}});
      continue;
    }
    auto& data = std::get<net::Data>(*event);
    const auto decoded = vexa_net::decode_server_msg_into(data.bytes, incoming_);
    connection->recycle(std::move(data.bytes));
    if (!decoded) {
      if (bad_messages_.occurred(clock)) {
        game_log()->warn(say(texts::bad_server_message, decoded.error().text()));
      } else {
        last_bad_message_ = decoded.error().text();
      }
      continue;
    }
    take(incoming_);
  }
  // Once a frame at most, from the newest own state the frame took.
  reconcile_own_player();
  if (const std::uint64_t untold = bad_messages_.summary_due(clock)) {
    game_log()->warn(say(texts::bad_server_messages_repeated, untold, last_bad_message_));
  }
}

void Game::run_ticks(std::uint32_t ticks, const PlayerInput& input) {
  for (std::uint32_t i = 0; i < ticks; ++i) {
    if (!own_id || !own.ready) continue;
    if (status.is<Status::Online>()) {
      ++input_seq;
      pending_inputs.emplace_back(input_seq, input);
      if (pending_inputs.size() > max_pending_inputs) pending_inputs.pop_front();
      send(vexa_net::ClientMsg{vexa_net::ClientMsg::Input{input_seq, input}});
    }
    sim.set_input(*own_id, input);  // sanitized there; no slot, no input
    sim.step();
    if (runner) after_offline_tick();
    own_view_after_tick();
  }
}

// The offline loop runs the server scripts and queues their events for the
// client scripts; what they say to the player is shown here.
void Game::after_offline_tick() {
  offline_loop_.after_step(loop_parts());
  vexa_sim::offline::ScriptOutputs& said = offline_loop_.last;
  for (const std::string& error : said.errors) game_log()->warn(say(texts::script_failed, error));
  for (auto& [scope, text] : said.announcements) {
    if (scope == said.scope) announce(std::move(text));
  }
  for (std::string& text : said.told) announce(std::move(text));
  for (auto& shown : said.shown) show(shown.slot, std::move(shown.text), shown.colour);
}

}  // namespace vexa_client::game
