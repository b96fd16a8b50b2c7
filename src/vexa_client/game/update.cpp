// One frame of a game view: the server's messages handled up to the frame's
// share, the ticket polled, a reconnection started when due, the fixed
// ticks run (one input sent per tick online, the server scripts run after
// each tick offline), the client scripts run, the correction and the
// announcements aged.

#include <cmath>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_client/game/hud_model.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_game/validate/load.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::game {
namespace {

// The most one frame takes from the network, so that a flooding server
// cannot stop the frames: messages up to these totals (the first of a frame
// whatever its size) and one welcome, as each loads a whole game. The rest
// waits in the connection for the next frames. A healthy server sends a few
// messages a frame, far below either total.
constexpr std::size_t frame_message_bytes = 4 << 20;
constexpr std::size_t frame_messages = 64;

static_assert(std::is_same_v<std::variant_alternative_t<0, decltype(vexa_net::ServerMsg::value)>,
                             vexa_net::ServerMsg::Welcome>);
// The welcome is the first server message, so its bytes begin with a 0.
bool is_welcome(const net::native::Bytes& bytes) { return !bytes.empty() && bytes.front() == 0; }

}  // namespace

void Game::update(float dt, const PlayerInput& input) {
  input_angles = {input.yaw, input.pitch};
  poll_network();
  poll_ticket();
  start_reconnect_if_due();

  const std::uint32_t ticks = step.advance(time_scale * dt);  // a negative or NaN time counts as 0
  if (ticks > 0 && own_id) run_ticks(ticks, input);
  clock = static_cast<double>(step.ticks) +
          std::min(static_cast<double>(step.backlog) / static_cast<double>(vexa_core::time::tick_seconds), 0.999);

  if (client_scripts && own.ready && sim.tick >= last_script_tick + vexa_sim::offline::client_script_interval) {
    last_script_tick = sim.tick;
    run_client_scripts();
  }

  const float frame = std::isfinite(dt) && dt > 0.0F ? dt : 0.0F;
  const float decay = std::exp(-correction_decay_rate * frame);
  own.correction = own.correction * decay;

  while (!announcements.empty() && clock - announcement_ticks > announcements.front().first) {
    announcements.pop_front();
  }
  // Only the newest are ever shown: a server sending line after line must
  // not pile them up for their whole seven seconds.
  while (announcements.size() > shown_announcements) announcements.pop_front();
}

void Game::poll_network() {
  std::size_t messages = 0;
  std::size_t bytes = 0;
  bool welcomed = false;
  while (connection && !connection->closed()) {
    const net::NetEvent* next = connection->peek();
    if (next == nullptr) return;
    if (const auto* data = std::get_if<net::Data>(next)) {
      const bool welcome = is_welcome(data->bytes);
      const bool spent = messages == frame_messages || bytes + data->bytes.size() > frame_message_bytes;
      if (messages > 0 && (spent || (welcome && welcomed))) return;
      ++messages;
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
      game_log()->warn(say(texts::bad_server_message, decoded.error().text()));
      continue;
    }
    handle(incoming_);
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

void Game::after_offline_tick() {
  vexa_sim::offline::run_server_scripts(sim, *runner, *own_id, script_outputs_);
  for (const std::string& error : script_outputs_.errors) game_log()->warn(say(texts::script_failed, error));
  for (auto& [scope, text] : script_outputs_.announcements) {
    if (scope == script_outputs_.scope) announce(std::move(text));
  }
  for (std::string& text : script_outputs_.told) announce(std::move(text));
  for (auto& shown : script_outputs_.shown) show(shown.slot, std::move(shown.text), shown.colour);
  for (ClientEvent& event : script_outputs_.events) queue_client_event(std::move(event));
}

void Game::handle(vexa_net::ServerMsg& message) {
  using Msg = vexa_net::ServerMsg;
  std::visit(
      [&](auto& body) {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, Msg::Welcome>) {
          welcome(body);
        } else if constexpr (std::is_same_v<Body, Msg::Refused>) {
          refused(body.reason);
        } else if constexpr (std::is_same_v<Body, Msg::Snapshot>) {
          take_snapshot(body);
        } else if constexpr (std::is_same_v<Body, Msg::Notice> || std::is_same_v<Body, Msg::Announce>) {
          announce(body.text);
        } else if constexpr (std::is_same_v<Body, Msg::ServerEffect>) {
          queue_client_event(ClientEvent{ClientEvent::Effect{body.name, body.value}});
        } else if constexpr (std::is_same_v<Body, Msg::Look>) {
          if (body.look.is_sane()) looks[body.player] = body.look;
        } else if constexpr (std::is_same_v<Body, Msg::Chunks>) {
          for (auto& chunk : body.chunks) {
            ++sim.landscape_generation;
            sim.landscape_mut().insert_chunk(std::move(chunk));
          }
        } else if constexpr (std::is_same_v<Body, Msg::UnloadChunks>) {
          sim.unload_chunks(body.keys);
        } else if constexpr (std::is_same_v<Body, Msg::ViewChunks>) {
          for (auto& chunk : body.chunks) {
            ++sim.landscape_generation;
            sim.far_mut().insert_chunk(std::move(chunk));
          }
        } else if constexpr (std::is_same_v<Body, Msg::UnloadViewChunks>) {
          for (const auto key : body.keys) {
            ++sim.landscape_generation;
            sim.far_mut().remove_chunk(key);
          }
        } else if constexpr (std::is_same_v<Body, Msg::Coarse>) {
          sim.set_coarse(std::move(body.objects));
        } else if constexpr (std::is_same_v<Body, Msg::Show>) {
          show(body.slot, std::move(body.text), body.color);
        }
      },
      message.value);
}

void Game::refused(const std::string& reason) {
  std::string text = say(texts::server_refused, reason);
  // A hub game fetches a fresh ticket for its next attempt, so a refusal
  // while reconnecting is one failed attempt; a direct game would only be
  // refused again.
  if (tickets && status.is<Status::Reconnecting>()) {
    connection.reset();
    lost_connection(std::move(text));
  } else {
    go_offline(std::move(text));
  }
}

void Game::welcome(const vexa_net::ServerMsg::Welcome& message) {
  const vexa_game::validate::ScriptResolver no_files = [](std::string_view name)
      -> std::expected<std::string, std::string> { return std::unexpected(say(texts::no_files_for_client, name)); };
  auto loaded = vexa_game::validate::load(message.game, no_files);
  if (!loaded) {
    std::string problem;
    if (!loaded.error().empty()) {
      const auto& first = loaded.error().front();
      problem = first.path.empty() ? first.message : first.path + ": " + first.message;
    }
    go_offline(say(texts::welcome_not_loaded, problem));
    return;
  }
  const bool same_player = status.is<Status::Reconnecting>() && own_id == message.player;
  const std::string where = world_text(message.world);
  if (same_player) {
    game_log()->info(say(texts::returned_as, where, vexa_core::world::to_debug_string(message.player)));
  } else {
    game_log()->info(say(texts::joined_as, loaded->name, where, vexa_core::world::to_debug_string(message.player)));
  }
  const std::string* arena = message.world.arena_name();
  sim_serial = next_simulation_serial();
  sim = vexa_sim::Simulation::from_world(*loaded, arena ? std::optional<std::string_view>(*arena) : std::nullopt, 0,
                                         false);
  load_client_scripts(*loaded);
  world = message.world;
  own_id = message.player;
  snapshots.clear();
  pending_inputs.clear();
  clock_offset.reset();
  if (!same_player) {
    own_net_id.reset();
    players.clear();
    reset_own_view();
    own_state.reset();
  }
  status.value = Status::Online{};
}

void Game::reset_own_view() { own = OwnView{}; }

}  // namespace vexa_client::game
