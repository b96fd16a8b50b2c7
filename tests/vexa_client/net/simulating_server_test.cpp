// The simulating test server as the game view meets it through a real
// connection: a welcome with a game the client can load, then snapshots that
// carry every player's state and acknowledge the client's inputs.

#include <gtest/gtest.h>

#include "vexa_client/net/connection.hpp"
#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_game/validate/load.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::net {
namespace {

using namespace polling;
using vexa_client::testing::TestGameServer;
using vexa_core::world::PlayerId;
using vexa_net::ClientMsg;
using vexa_net::ServerMsg;

struct Client {
  native::Connection connection;

  // The next decoded server message, or nothing when none comes in time.
  std::optional<ServerMsg> next(std::chrono::milliseconds limit = 5s) {
    const auto events = poll_until(connection, [](const auto& seen) {
      return !seen.empty() && std::holds_alternative<Data>(seen.back());
    }, limit);
    if (events.empty() || !std::holds_alternative<Data>(events.back())) return std::nullopt;
    auto message = vexa_net::decode_server_msg(std::get<Data>(events.back()).bytes);
    if (!message) return std::nullopt;
    return std::move(*message);
  }

  void send(const ClientMsg& message) { connection.send(vexa_net::encode_client_msg(message).value()); }
};

Client join(const TestGameServer& server, const std::string& token) {
  auto connection = native::Connection::connect(server.address(), {});
  EXPECT_TRUE(connection) << connection.error();
  Client client{std::move(*connection)};
  client.send(ClientMsg{ClientMsg::Hello{vexa_net::PROTOCOL, "Игрок", "", token, ""}});
  return client;
}

const vexa_net::PlayerState* state_of(const ServerMsg::Snapshot& snapshot, PlayerId player) {
  for (const auto& state : snapshot.players) {
    if (state.player == player) return &state;
  }
  return nullptr;
}

TEST(SimulatingServerTest, WelcomesWithALoadableGameThenAcknowledgesInputsAndMovesThePlayer) {
  auto server = TestGameServer::start_simulating({});
  ASSERT_TRUE(server);
  Client client = join(*server, "токен-а");
  const auto first = client.next();
  ASSERT_TRUE(first && std::holds_alternative<ServerMsg::Welcome>(first->value));
  const auto& welcome = std::get<ServerMsg::Welcome>(first->value);
  EXPECT_EQ(welcome.player, PlayerId{1});
  EXPECT_TRUE(welcome.world.is_lobby());
  const auto refuse = [](std::string_view name) -> std::expected<std::string, std::string> {
    return std::unexpected("клиенту не положено читать файл " + std::string(name));
  };
  EXPECT_TRUE(vexa_game::validate::load(welcome.game, refuse)) << "a client must load the welcomed game";

  const auto start = server->player_position(PlayerId{1});
  ASSERT_TRUE(start);
  vexa_core::world::PlayerInput forward;
  forward.move = {0.0F, 1.0F};
  for (std::uint32_t seq = 1; seq <= 30; ++seq) client.send(ClientMsg{ClientMsg::Input{seq, forward}});

  std::uint64_t last_tick = 0;
  const vexa_net::PlayerState* own = nullptr;
  std::optional<ServerMsg> message;
  for (int i = 0; i < 600; ++i) {
    message = client.next();
    ASSERT_TRUE(message && std::holds_alternative<ServerMsg::Snapshot>(message->value));
    const auto& snapshot = std::get<ServerMsg::Snapshot>(message->value);
    EXPECT_GT(snapshot.tick, last_tick);
    last_tick = snapshot.tick;
    own = state_of(snapshot, PlayerId{1});
    ASSERT_NE(own, nullptr);
    if (own->acked_input == 30) break;
  }
  ASSERT_EQ(own->acked_input, 30U);
  EXPECT_EQ(own->input_backlog, 0);
  EXPECT_NE(own->character.value, 0U);
  const auto now = server->player_position(PlayerId{1});
  ASSERT_TRUE(now);
  const float dx = now->x - start->x;
  const float dz = now->z - start->z;
  EXPECT_GT(dx * dx + dz * dz, 0.5F * 0.5F) << "thirty ticks of walking move the character";
}

TEST(SimulatingServerTest, AReturningTokenGetsItsPlayerBackAndANewOneAnother) {
  auto server = TestGameServer::start_simulating({});
  ASSERT_TRUE(server);
  auto player_of = [&](const std::string& token) {
    Client client = join(*server, token);
    const auto message = client.next();
    EXPECT_TRUE(message && std::holds_alternative<ServerMsg::Welcome>(message->value));
    return message ? std::get<ServerMsg::Welcome>(message->value).player : PlayerId{0};
  };
  EXPECT_EQ(player_of("первый"), PlayerId{1});
  EXPECT_EQ(player_of("второй"), PlayerId{2});
  EXPECT_EQ(player_of("первый"), PlayerId{1});
}

}  // namespace
}  // namespace vexa_client::net
