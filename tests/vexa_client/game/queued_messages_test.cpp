// The game view against a real server whose messages all wait in the
// connection's queue before the view takes any of them (they come within one
// frame): what a newer message makes void goes, and nothing else does. A
// server's last words before its close are shown and logged; bytes that do not
// decode void nothing and are reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <variant>

#include "vexa_client/game/game_fixture.hpp"
#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_client/support/test_game_server.hpp"

namespace vexa_client::game::testing {
namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::LogCapture;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
using vexa_game::validate::WorldKind;
namespace step = vexa_client::testing::step;

constexpr PlayerId first_player{5};

// What the server writes after the view is online: messages, or bytes as they
// are (that may not decode), then its close.
using Written = std::variant<ServerMsg, net::native::Bytes>;

std::vector<Written> repeated(const ServerMsg& message, std::size_t count) { return std::vector<Written>(count, message); }

// A view online in the server's first game; then the
// server writes `ending` and closes, all read whole by the network thread,
// which ends on the close, before the view takes any of it; then frames until
// the view has left the connection. Null when a stage never came.
std::unique_ptr<Game> view_after(const std::vector<Written>& ending) {
  // A reconnection finds nobody.
  auto server = TestGameServer::start_scripted(
      {Conversation{Opening::Accept,
                    {step::Receive{}, step::Welcome{first_player, WorldKind::lobby(), small_game_json(false)}}},
       Conversation{Opening::Refuse, {}}});
  if (!server) return nullptr;
  EXPECT_TRUE(net::polling::network_threads_drop_to(0, 5s)) << "threads of earlier connections";
  auto game = std::make_unique<Game>(
      Game::connect_with(server->address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}}));
  for (int frame = 0; game->own_id != first_player; ++frame) {
    if (frame == 2000) {
      ADD_FAILURE() << "the first game never came online";
      return nullptr;
    }
    game->update(frame_seconds, {});
    std::this_thread::sleep_for(1ms);
  }
  for (const Written& written : ending) {
    if (const auto* message = std::get_if<ServerMsg>(&written)) {
      server->send(*message);
    } else {
      server->send_bytes(std::get<net::native::Bytes>(written));
    }
  }
  server->close_connection();
  EXPECT_TRUE(server->wait_for_kind("closing", 1, 10s));
  EXPECT_TRUE(net::polling::network_threads_drop_to(0, 10s)) << "the thread reads on to the end";
  for (int frame = 0; game->status.is<Status::Online>() && frame < 100; ++frame) game->update(frame_seconds, {});
  EXPECT_FALSE(game->status.is<Status::Online>()) << "the end was never taken";
  return game;
}

bool announced(const Game& game, std::string_view text) {
  return std::any_of(game.announcements.begin(), game.announcements.end(),
                     [&](const auto& shown) { return shown.second == text; });
}

// A server's last words, then its last ticks (tiny own-state snapshots),
// then its close: the words are handled, however many ticks follow them.
TEST(QueuedServerMessages, AServersLastWordsBeforeItsTicksAndCloseAreShownAndLogged) {
  const ServerMsg tick = snapshot_msg(100, {player_state(first_player, NetId{10}, {0, 1, 0})});
  struct Case {
    const char* name;
    ServerMsg words;
    std::string logged;
    bool shown;
  };
  const Case cases[] = {
      {"an announcement", ServerMsg{ServerMsg::Announce{"Раунд окончен"}}, "объявление: Раунд окончен", true},
      {"a refusal", ServerMsg{ServerMsg::Refused{"сервер уходит на перезапуск"}},
       "сервер отказал: сервер уходит на перезапуск", false},
  };
  for (const Case& test : cases) {
    for (const std::size_t ticks : {10, 20, 1000}) {
      SCOPED_TRACE(std::string(test.name) + ", ticks after it: " + std::to_string(ticks));
      LogCapture log;
      std::vector<Written> ending{test.words};
      std::ranges::copy(repeated(tick, ticks), std::back_inserter(ending));
      auto game = view_after(ending);
      ASSERT_TRUE(game);
      EXPECT_TRUE(log.contains(test.logged)) << test.logged;
      if (test.shown) {
        EXPECT_TRUE(announced(*game, "Раунд окончен"));
      }
      EXPECT_FALSE(log.contains("пропущено сообщений сервера")) << "nothing meant for the player was dropped";
    }
  }
}

// More texts before the close than are kept ahead of the end: the newest are
// handled, and the log tells how many older ones were dropped.
TEST(QueuedServerMessages, TextsPastTheBoundBeforeTheCloseAreCountedInTheLog) {
  const net::native::ConnectionLimits limits = server_connection_limits();
  std::vector<Written> ending = repeated(ServerMsg{ServerMsg::Notice{"строка"}}, 2000);
  ending.push_back(ServerMsg{ServerMsg::Announce{"прощай"}});
  LogCapture log;
  auto game = view_after(ending);
  ASSERT_TRUE(game);
  EXPECT_TRUE(announced(*game, "прощай"));
  EXPECT_TRUE(log.contains("пропущено сообщений сервера перед концом соединения: " +
                           std::to_string(ending.size() - limits.kept_texts_at_end) + " "));
}

// Bytes whose first byte names a kind but that do not decode: they void
// nothing (a welcome before them is loaded) and are never void (a welcome
// after them leaves them to be reported).
TEST(QueuedServerMessages, BytesThatDoNotDecodeVoidNothingAndAreReported) {
  const ServerMsg second_game =
      vexa_client::testing::welcome(PlayerId{6}, WorldKind::arena("вторая"), small_game_json(false));
  const ServerMsg tick = snapshot_msg(100, {player_state(PlayerId{6}, NetId{10}, {0, 1, 0})});
  struct Case {
    const char* name;
    std::vector<Written> ending;
  };
  const Case cases[] = {
      {"a welcome, then bytes of a welcome's kind",
       {second_game, net::native::Bytes{0x00, 0xFF, 0xFF, 0xFF}, tick, tick, tick}},
      {"bytes of a snapshot's kind, then a welcome",
       {net::native::Bytes{0x02, 0xFF, 0xFF, 0xFF}, second_game, tick, tick, tick}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LogCapture log;
    auto game = view_after(test.ending);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->own_id, PlayerId{6}) << "the second game is loaded";
    EXPECT_EQ(game->world, WorldKind::arena("вторая"));
    EXPECT_TRUE(log.contains("непонятное сообщение сервера: ")) << "the bytes are reported";
  }
}

}  // namespace
}  // namespace vexa_client::game::testing
