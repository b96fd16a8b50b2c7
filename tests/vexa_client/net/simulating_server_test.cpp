// The simulating test server as the game view meets it through a real
// connection: a welcome with a game the client can load, then snapshots that
// carry every player's state and acknowledge the client's inputs.

#include <gtest/gtest.h>

#include <algorithm>

#include "vexa_client/net/connection.hpp"
#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_game/validate/load.hpp"
#include "vexa_net/message_codec.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::net {
namespace {

using namespace polling;
using vexa_client::testing::TestGameServer;
using vexa_core::world::PlayerId;
using vexa_net::ClientMsg;
using vexa_net::ServerMsg;

// Test-side view of one connection that hands back one decoded server message per `next()` call,
// and sends client messages already encoded.
struct Client {
  native::Connection connection;

  // The next decoded server message, or nothing when none comes in time.
  std::optional<ServerMsg> next(std::chrono::milliseconds limit = 5s) {
    // The predicate stops polling as soon as the newest event is `Data`, so each call takes at
    // most one message off the connection; a leading `Connected` is gathered too but dropped, and
    // a `Closed` also ends `poll_until`.
    const auto events = poll_until(connection, [](const auto& seen) {
      return !seen.empty() && std::holds_alternative<Data>(seen.back());
    }, limit);
    // Nothing arrived before `limit`, or the connection closed: the caller's assertion then fails
    // the same way as for a timeout.
    if (events.empty() || !std::holds_alternative<Data>(events.back())) return std::nullopt;
    auto message = vexa_net::decode_server_msg(std::get<Data>(events.back()).bytes);
    // Bytes that do not decode as a server message also give nothing, rather than a half-read
    // message.
    if (!message) return std::nullopt;
    return std::move(*message);
  }

  void send(const ClientMsg& message) { connection.send(vexa_net::encode_client_msg(message).value()); }
};

// Connects with default options and queues a `Hello` carrying `token` before `Connected` has been
// polled; the server keys players by this token, as the last test shows.
Client join(const TestGameServer& server, const std::string& token) {
  auto connection = native::Connection::connect(server.address(), {});
  EXPECT_TRUE(connection) << connection.error();
  Client client{std::move(*connection)};
  client.send(ClientMsg{ClientMsg::Hello{vexa_net::PROTOCOL, "Игрок", "", token, ""}});
  return client;
}

// Linear search of the snapshot's player list; returns null when `player` is absent, which the
// callers assert against.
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
  // The first client on a fresh server is player 1.
  EXPECT_EQ(welcome.player, PlayerId{1});
  EXPECT_TRUE(welcome.world.is_lobby());
  // A file reader that refuses every name, so `load` succeeds only if the welcomed game needs no
  // file beyond what the welcome carries.
  const auto refuse = [](std::string_view name) -> std::expected<std::string, std::string> {
    return std::unexpected("клиенту не положено читать файл " + std::string(name));
  };
  EXPECT_TRUE(vexa_game::validate::load(welcome.game, refuse)) << "a client must load the welcomed game";

  // The position is read from the server's own simulation, not from a snapshot, so the check at
  // the end does not depend on what snapshots report.
  const auto start = server->player_position(PlayerId{1});
  ASSERT_TRUE(start);
  vexa_core::world::PlayerInput forward;
  forward.move = {0.0F, 1.0F};
  // All thirty inputs, with sequence numbers 1 to 30, are sent at once; the server reports the
  // highest one it applied as `acked_input`.
  for (std::uint32_t seq = 1; seq <= 30; ++seq) client.send(ClientMsg{ClientMsg::Input{seq, forward}});

  std::uint64_t last_tick = 0;
  const vexa_net::PlayerState* own = nullptr;
  std::optional<ServerMsg> message;
  // Reads up to 600 snapshots; each must carry a tick strictly above the last, and the loop stops
  // once input 30 is acknowledged.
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
  // No inputs are still queued on the server once the last one is acknowledged.
  EXPECT_EQ(own->input_backlog, 0);
  EXPECT_NE(own->character.value, 0U);
  const auto now = server->player_position(PlayerId{1});
  ASSERT_TRUE(now);
  const float dx = now->x - start->x;
  const float dz = now->z - start->z;
  // Squared distances avoid a square root: a move of dx 0.3 and dz 0.4 gives 0.09 + 0.16 = 0.25,
  // which is not above 0.5 × 0.5 and fails.
  EXPECT_GT(dx * dx + dz * dz, 0.5F * 0.5F) << "thirty ticks of walking move the character";
}

// A mirror learns from the snapshots alone when its area's round begins; one
// left waiting would keep the own character still while the server moves it.
TEST(SimulatingServerTest, SnapshotsReportTheRoundOfThePlayersArenaAndTheLobbysLaunchZones) {
  vexa_client::testing::SimulationOptions simulation;
  simulation.world = vexa_game::validate::WorldKind::arena("поле");
  simulation.tick_period = 2ms;  // the arena's first round begins after about three seconds of ticks
  auto server = TestGameServer::start_simulating(simulation);
  ASSERT_TRUE(server);
  Client client = join(*server, "токен-в");
  const auto welcome = client.next();
  ASSERT_TRUE(welcome && std::holds_alternative<ServerMsg::Welcome>(welcome->value));
  bool began = false;
  // Up to 3000 snapshots are read; the loop ends at the first one whose arena reports `Playing`.
  for (int i = 0; i < 3000 && !began; ++i) {
    const auto message = client.next();
    ASSERT_TRUE(message && std::holds_alternative<ServerMsg::Snapshot>(message->value));
    const auto& snapshot = std::get<ServerMsg::Snapshot>(message->value);
    const vexa_net::PlayerState* own = state_of(snapshot, PlayerId{1});
    ASSERT_NE(own, nullptr);
    // The player must be placed in an arena, since the world was built as the arena "поле".
    ASSERT_TRUE(own->scope.arena_index().has_value());
    const auto& areas = snapshot.sync.areas;
    // The player's own area is found by matching its scope, not by position in the list.
    const auto area = std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.scope == own->scope; });
    ASSERT_NE(area, areas.end()) << "the player's own arena is missing from the snapshot";
    began = area->phase == vexa_core::world::RoundPhase::Playing;
  }
  EXPECT_TRUE(began);

  // The lobby's launch zones too, which its client scripts ask about.
  auto lobby = TestGameServer::start_simulating({});
  ASSERT_TRUE(lobby);
  std::size_t launch_zones = 0;
  // The launch zones are counted straight from the server's simulation, so the snapshot's count
  // can be compared with it.
  lobby->inspect([&](const vexa_sim::Simulation& world) { launch_zones = world.launchers().size(); });
  ASSERT_GT(launch_zones, 0U) << "the built-in game has a launch zone in its lobby";
  Client visitor = join(*lobby, "токен-г");
  // Only the welcome's presence is checked; the message that follows is the first snapshot.
  ASSERT_TRUE(visitor.next());  // the welcome
  const auto snapshot = visitor.next();
  ASSERT_TRUE(snapshot && std::holds_alternative<ServerMsg::Snapshot>(snapshot->value));
  EXPECT_EQ(std::get<ServerMsg::Snapshot>(snapshot->value).sync.launchers.size(), launch_zones);
}

TEST(SimulatingServerTest, AReturningTokenGetsItsPlayerBackAndANewOneAnother) {
  auto server = TestGameServer::start_simulating({});
  ASSERT_TRUE(server);
  // Each call joins with a fresh connection that is dropped when the lambda returns, and yields
  // the welcomed player id, or 0 when no message came.
  auto player_of = [&](const std::string& token) {
    Client client = join(*server, token);
    const auto message = client.next();
    EXPECT_TRUE(message && std::holds_alternative<ServerMsg::Welcome>(message->value));
    return message ? std::get<ServerMsg::Welcome>(message->value).player : PlayerId{0};
  };
  EXPECT_EQ(player_of("первый"), PlayerId{1});
  EXPECT_EQ(player_of("второй"), PlayerId{2});
  // The returning token gets player 1 again even though player 2 joined in between.
  EXPECT_EQ(player_of("первый"), PlayerId{1});
}

}  // namespace
}  // namespace vexa_client::net
