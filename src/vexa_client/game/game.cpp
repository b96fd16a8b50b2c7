// Creating a game view, opening its connection, falling back to the built-in
// game, and the reconnection schedule.

#include <atomic>
#include <cmath>

#include "vexa_client/game/game.hpp"

#include "vexa_client/game/game_log.hpp"
#include "vexa_game/bundled.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::game {

Game Game::idle(std::string address, net::ConnectOptions options) {
  Game game;
  game.address = std::move(address);
  game.options = std::move(options);
  game.connection_limits = server_connection_limits();
  // The per-tick queues take their largest size now, so a slow frame or a
  // late network thread never makes a warm frame allocate.
  game.snapshots.reserve(max_snapshots);
  game.pending_inputs.reserve(max_pending_inputs + 1);
  game.replay_.reserve(max_pending_inputs + 1);
  return game;
}

Game Game::connect_with(std::string address, net::ConnectOptions options) {
  Game game = idle(std::move(address), std::move(options));
  game.open();
  return game;
}

Game Game::via_hub(std::unique_ptr<TicketSource> source, net::ConnectOptions options) {
  Game game = idle({}, std::move(options));
  source->request();
  game.tickets = std::move(source);
  game.awaiting_ticket = true;
  return game;
}

Game Game::offline() {
  Game game = idle({}, {});
  game.go_offline(std::string(texts::chosen_offline));
  return game;
}

Game Game::standby() { return idle({}, {}); }

void Game::open() {
  game_log()->info(say(texts::connecting_to, address));
  auto opened = net::native::Connection::connect(address, options, connection_limits);
  if (opened) {
    connection.emplace(std::move(*opened));
  } else {
    lost_connection(say(texts::open_failed, opened.error()));
  }
}

void Game::go_offline(std::string reason) {
  if (status.is<Status::Offline>()) return;
  game_log()->warn(say(texts::going_offline, reason));
  connection.reset();
  awaiting_ticket = false;
  status.value = Status::Offline{std::move(reason)};
  snapshots.clear();
  players.clear();
  pending_inputs.clear();
  clock_offset.reset();
  time_scale = 1.0F;

  // The built-in game is validated by a test; bundled() ends the program
  // should it ever fail.
  const ValidatedGame builtin = vexa_game::bundled();
  sim_serial = next_simulation_serial();
  sim = vexa_sim::Simulation::from_world(builtin, std::nullopt, 1, true);
  std::optional<std::string> error;
  runner = vexa_sim::offline::start_server_scripts(builtin, error);
  if (error) game_log()->error(say(texts::scripts_not_started, *error));
  load_client_scripts(builtin);
  last_script_tick = 0;

  own_id = vexa_sim::offline::local_player;
  own_net_id = sim.add_player(*own_id, vexa_sim::offline::local_player_name);
  const Vec3 start = sim.player_position(*own_id).value_or(Vec3{});
  own = OwnView{start, start, {}, 0.0F, 0.0F, false, true};
  own_primitive = sim.player_primitive(*own_id);
}

void Game::lost_connection(std::string reason) {
  if (status.is<Status::Online>()) {
    game_log()->warn(say(texts::trying_to_return, reason, vexa_game::validate::to_debug_string(world)));
    status.value = Status::Reconnecting{0};
    pending_inputs.clear();
    retry_at = clock;
    return;
  }
  if (const auto* reconnecting = std::get_if<Status::Reconnecting>(&status.value);
      reconnecting != nullptr && reconnecting->waits < max_reconnect_waits) {
    status.value = Status::Reconnecting{reconnecting->waits + 1};
    retry_at = clock + reconnect_wait_ticks;
    return;
  }
  go_offline(std::move(reason));
}

void Game::send(const vexa_net::ClientMsg& message) {
  if (!connection) return;
  net::native::Bytes bytes = connection->take_buffer();
  if (vexa_net::encode_client_msg_into(message, bytes)) connection->send(std::move(bytes));
}

// The first attempt starts in the update that sees the loss: `retry_at` is
// set to the clock then, and this step runs after the network in the same
// update. Later attempts wait their 120 ticks.
void Game::start_reconnect_if_due() {
  const auto* reconnecting = std::get_if<Status::Reconnecting>(&status.value);
  if (reconnecting == nullptr || connection || awaiting_ticket || retry_at > clock) return;
  game_log()->info(say(texts::return_attempt, reconnecting->waits + 1));
  if (tickets) {
    tickets->request();
    awaiting_ticket = true;
  } else {
    open();
  }
}

void Game::poll_ticket() {
  if (!awaiting_ticket || !tickets) return;
  auto result = tickets->poll();
  if (!result) return;
  awaiting_ticket = false;
  if (!*result) {
    lost_connection(say(texts::hub_failed, result->error()));
    return;
  }
  address = std::move((*result)->address);
  options.ticket = std::move((*result)->ticket);
  open();
}

std::string world_text(const vexa_game::validate::WorldKind& world) {
  if (const std::string* arena = world.arena_name()) return say(texts::arena, *arena);
  return std::string(texts::lobby);
}

std::uint64_t next_simulation_serial() {
  // Shared by every game of the process; games may live on any thread.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace vexa_client::game
