// The game view against a real server that floods it with tiny messages as
// fast as TCP takes them, then says goodbye and closes: what the connection
// holds for the view is bounded in messages, not only in bytes, so the view
// stays within about a second of the server, and the loss reaches it a frame
// or two after it reached the client.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "vexa_client/game/game_fixture.hpp"
#include "vexa_client/support/test_game_server.hpp"

namespace vexa_client::game::testing {
namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::Opening;
using vexa_client::testing::Step;
using vexa_client::testing::TestGameServer;
using vexa_game::validate::WorldKind;
namespace step = vexa_client::testing::step;

// Frames of the game view from the server's close until the loss is reported,
// at 60 a second: 2 s.
constexpr int frames_to_report_the_loss = 120;

TEST(GameFlood, TheLossOfAFloodingServerIsReportedWithinTwoSecondsOfItsClose) {
  const PlayerId player{1};
  struct Case {
    const char* name;
    Step flood;
  };
  const Case cases[] = {
      {"own-state snapshots",
       step::Flood{snapshot_msg(100, {player_state(player, NetId{10}, {0, 1, 0})}), 40'000}},
      {"empty binary messages", step::FloodBytes{{}, 40'000}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The server's own socket holds little, so that its close is on its way
    // to the client when it is written: what follows is the client's doing.
    Conversation conversation{Opening::Accept,
                              {step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)},
                               test.flood, step::Send{ServerMsg{ServerMsg::Notice{"прощай"}}}, step::Close{}},
                              4096};
    auto server = TestGameServer::start_scripted({conversation});
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});

    // Each frame waits for something to take, so that a network thread
    // slower than the frames (a loaded machine) adds no empty frames.
    int frames = 0;
    std::optional<int> closed_at;
    while (!game.status.is<Status::Reconnecting>() && frames < 100'000) {
      const auto until = std::chrono::steady_clock::now() + 10s;
      while (game.connection && game.connection->peek() == nullptr && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(100us);
      }
      if (!closed_at && server->wait_for_kind("closing", 1, 0ms)) closed_at = frames;
      game.update(frame_seconds, {});
      ++frames;
    }
    ASSERT_TRUE(game.status.is<Status::Reconnecting>());
    ASSERT_TRUE(closed_at.has_value()) << "the server never closed";
    const int frames_after_close = frames - *closed_at;
    std::cout << "[ figure ] " << test.name << ": the loss came " << frames_after_close
              << " frames after the server's close (" << frames << " frames in all)\n";
    EXPECT_LE(frames_after_close, frames_to_report_the_loss);
    const bool said_goodbye = std::any_of(game.announcements.begin(), game.announcements.end(),
                                          [](const auto& shown) { return shown.second == "прощай"; });
    EXPECT_TRUE(said_goodbye) << "the newest messages before the end are still handled";
  }
}

}  // namespace
}  // namespace vexa_client::game::testing
