#pragma once
// A game view stepped against an in-memory server: the test pushes what the
// connection reports and reads what the game sent, frame by frame, with no
// thread and no socket.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_client/support/memory_peer.hpp"
#include "vexa_client/game/game.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::game::testing {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_net::ClientMsg;
using vexa_net::ServerMsg;

inline constexpr float frame_seconds = 1.0F / 60.0F;

// A small game as a server sends it: no landscape, one action "jump"
// (two uses a second, 30 ticks apart) and, when asked, a client script that
// offers a button, sends the action when it is pressed and shows every
// effect it hears of.
inline std::string small_game_json(bool client_script = true) {
  std::string text = R"({"format": 1, "name": "проба", "actions": {"jump": {}})";
  if (client_script) {
    text += R"(, "scripts": {"экран": {"side": "client", "source": ")"
            R"(function on_start() button('b1', 'Жми') end )"
            R"(function on_button(id) send('jump') end )"
            R"(function on_effect(name) show('top', name) end"}})";
  }
  return text + "}";
}

inline ServerMsg welcome_msg(PlayerId player, vexa_game::validate::WorldKind world = vexa_game::validate::WorldKind::lobby(),
                             std::string game = small_game_json()) {
  ServerMsg::Welcome welcome;
  welcome.protocol = vexa_net::PROTOCOL;
  welcome.player = player;
  welcome.world = std::move(world);
  welcome.game = std::move(game);
  return ServerMsg{std::move(welcome)};
}

inline vexa_net::PlayerState player_state(PlayerId player, NetId character, vexa_core::Vec3 position,
                                          std::uint32_t acked = 0, std::int8_t backlog = 2) {
  vexa_net::PlayerState state;
  state.player = player;
  state.character = character;
  state.acked_input = acked;
  state.input_backlog = backlog;
  state.state.position = position;
  state.name = "игрок " + std::to_string(player.value);
  return state;
}

inline ServerMsg snapshot_msg(std::uint64_t tick, std::vector<vexa_net::PlayerState> players = {},
                              std::vector<std::pair<NetId, vexa_core::world::Transform>> moved = {}) {
  ServerMsg::Snapshot snapshot;
  snapshot.tick = tick;
  snapshot.players = std::move(players);
  snapshot.moved = std::move(moved);
  return ServerMsg{std::move(snapshot)};
}

// A ticket source whose answers the test queues; counts its requests.
struct ScriptedTickets final : TicketSource {
  struct Shared {
    int requests = 0;
    std::vector<double> requested_at;  // the game's clock at each request
    std::deque<std::expected<Ticket, std::string>> answers;
    const Game* game = nullptr;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  void request() override {
    ++shared->requests;
    shared->requested_at.push_back(shared->game ? shared->game->clock : 0.0);
  }
  std::optional<std::expected<Ticket, std::string>> poll() override {
    if (shared->answers.empty()) return std::nullopt;
    auto answer = std::move(shared->answers.front());
    shared->answers.pop_front();
    return answer;
  }
};

// A game view with an in-memory server behind its connection.
struct MemoryGame {
  Game game = Game::idle("ws://127.0.0.1:9", net::ConnectOptions{"проба", "Аня", "токен-секрет", "билет-секрет", {}});
  Sender<net::NetEvent> events;
  Receiver<net::native::Bytes> outgoing;
  vexa_core::world::PlayerInput input;

  // The clock of the frame's share of time stands still: a frame handles
  // everything queued, whatever the machine's speed.
  MemoryGame() {
    game.message_budget.now = [] { return std::chrono::steady_clock::time_point{}; };
    attach();
  }

  // A fresh in-memory connection in place of whatever the game holds.
  void attach() {
    auto peer = vexa_client::testing::make_memory_peer();
    game.connection.emplace(std::move(peer.connection));
    events = std::move(peer.events);
    outgoing = std::move(peer.outgoing);
  }

  void push(const ServerMsg& message) {
    auto bytes = vexa_net::encode_server_msg(message);
    ASSERT_TRUE(bytes.has_value());
    events.push(net::Data{std::move(*bytes)});
  }
  void frames(int count = 1, float dt = frame_seconds) {
    for (int i = 0; i < count; ++i) game.update(dt, input);
  }
  // Everything the game sent since the last call, decoded.
  std::vector<ClientMsg> sent() {
    std::vector<ClientMsg> messages;
    while (auto bytes = outgoing.try_pop()) {
      auto decoded = vexa_net::decode_client_msg(*bytes);
      EXPECT_TRUE(decoded.has_value());
      if (decoded) messages.push_back(std::move(*decoded));
    }
    return messages;
  }
  template <class T>
  std::vector<T> sent_of() {
    std::vector<T> result;
    for (auto& message : sent()) {
      if (auto* body = std::get_if<T>(&message.value)) result.push_back(std::move(*body));
    }
    return result;
  }

  // Connected, welcomed as `player` and given a first snapshot with it.
  void go_online(PlayerId player = PlayerId{7}, NetId character = NetId{70}) {
    events.push(net::Connected{});
    push(welcome_msg(player));
    push(snapshot_msg(100, {player_state(player, character, {0, 1, 0})}));
    frames();
    ASSERT_TRUE(game.status.is<Status::Online>());
    ASSERT_TRUE(game.own.ready);
  }
};

}  // namespace vexa_client::game::testing
