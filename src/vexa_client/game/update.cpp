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
#include "vexa_net/wire/reader.hpp"

namespace vexa_client::game {
namespace {

using ServerVariant = decltype(vexa_net::ServerMsg::value);

template <class Body, std::size_t Index = 0>
constexpr std::size_t kind_of() {
  if constexpr (std::is_same_v<std::variant_alternative_t<Index, ServerVariant>, Body>) {
    return Index;
  } else {
    return kind_of<Body, Index + 1>();
  }
}

// A message's kind is its leading varint, read as the decoder reads it (a
// longer form than needed included); none for bytes that cannot begin a message.
std::optional<std::uint64_t> message_kind(std::span<const std::uint8_t> bytes) {
  vexa_net::wire::Reader reader(bytes);
  const std::uint64_t kind = reader.read_varint<32>();
  if (!reader.ok() || kind >= std::variant_size_v<ServerVariant>) return std::nullopt;
  return kind;
}

bool starts_over(std::span<const std::uint8_t> bytes) {
  return message_kind(bytes) == kind_of<vexa_net::ServerMsg::Welcome>();
}

// A welcome replaces the whole game: the simulation with its landscape, the
// snapshots, the client scripts with their events, and the looks. What acts
// on those alone is void once a newer welcome has come. Refusals,
// announcements and screen texts outlive a welcome, and a message that does
// not decode is still reported: those are kept.
static_assert(std::variant_size_v<ServerVariant> == 13, "say whether a welcome makes a new kind of message void");
bool void_on_start_over(std::span<const std::uint8_t> bytes) {
  using Msg = vexa_net::ServerMsg;
  static constexpr std::uint64_t void_kinds[] = {
      kind_of<Msg::Welcome>(), kind_of<Msg::Snapshot>(),     kind_of<Msg::ServerEffect>(),
      kind_of<Msg::Look>(),    kind_of<Msg::Chunks>(),       kind_of<Msg::UnloadChunks>(),
      kind_of<Msg::ViewChunks>(), kind_of<Msg::UnloadViewChunks>(), kind_of<Msg::Coarse>()};
  const auto kind = message_kind(bytes);
  return kind && std::find(std::begin(void_kinds), std::end(void_kinds), *kind) != std::end(void_kinds);
}

}  // namespace

net::native::ConnectionLimits server_connection_limits() {
  net::native::ConnectionLimits limits;
  limits.starts_over = starts_over;
  limits.void_on_start_over = void_on_start_over;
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

// Whatever is queued, until the frame's share of time is spent: the first
// message of a frame whatever it costs, so that every frame makes progress
// and a costly message (a welcome loads a whole game) delays it by itself.
// The own player is reconciled once, after the frame's run of snapshots, so
// that a message's cost does not grow with the inputs still unacknowledged.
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
