// One frame of a game view: the server's messages handled up to the frame's
// share (server_messages.cpp), the ticket polled, a reconnection started when
// due, the fixed ticks run (one input sent per tick online, the offline loop's
// server scripts after each tick offline), the client scripts run, the
// correction and the announcements aged.

#include <cmath>
#include <span>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_client/hud/build_hud.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::game {
namespace {

// The most one frame takes from the network, so that a flooding server
// cannot stop the frames: messages up to these totals (the first of a frame
// whatever its size) and one welcome, as each loads a whole game. The rest
// waits in the connection for the next frames. A healthy server sends a few
// messages a frame, far below either total. Messages that do not decode cost
// only the failed decode (bounded by the bytes), so many more of them fit:
// a garbage flood then clears as fast as the connection hands it over.
constexpr std::size_t frame_message_bytes = 4 << 20;
constexpr std::size_t frame_messages = 64;
constexpr std::size_t frame_undecodable_messages = 4096;
// What the connection holds for the game view before it reads no more: a
// second's shares at the normal frame rate, so that nothing shown is older
// (the bytes' bound, 2 x 64 MiB, is 32 frames' shares already).
constexpr std::size_t paced_frames = 60;

static_assert(std::is_same_v<std::variant_alternative_t<0, decltype(vexa_net::ServerMsg::value)>,
                             vexa_net::ServerMsg::Welcome>);
// The welcome is the first server message, so its bytes begin with a 0.
bool is_welcome(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes.front() == 0; }

// A welcome is taken alone in its frame, so it weighs a frame's share.
std::size_t backlog_weight(std::span<const std::uint8_t> message) {
  return is_welcome(message) ? frame_messages : 1;
}

}  // namespace

net::native::ConnectionLimits frame_paced_limits() {
  net::native::ConnectionLimits limits;
  limits.max_undelivered_weight = frame_messages * paced_frames;
  limits.message_weight = backlog_weight;
  return limits;
}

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

void Game::poll_network() {
  std::size_t handled = 0;
  std::size_t undecodable = 0;
  std::size_t bytes = 0;
  bool welcomed = false;
  while (connection && !connection->closed()) {
    const net::NetEvent* next = connection->peek();
    if (next == nullptr) break;
    if (const auto* data = std::get_if<net::Data>(next)) {
      const bool welcome = is_welcome(data->bytes);
      const bool spent = handled == frame_messages || undecodable == frame_undecodable_messages ||
                         bytes + data->bytes.size() > frame_message_bytes;
      if (handled + undecodable > 0 && (spent || (welcome && welcomed))) break;
      bytes += data->bytes.size();
      welcomed = welcomed || welcome;
    }
    std::optional<net::NetEvent> event = connection->poll();
    if (auto* closed = std::get_if<net::Closed>(&*event)) {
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
      ++undecodable;
      if (bad_messages_.occurred(clock)) {
        game_log()->warn(say(texts::bad_server_message, decoded.error().text()));
      } else {
        last_bad_message_ = decoded.error().text();
      }
      continue;
    }
    ++handled;
    handle(incoming_);
  }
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
