// The game view against a real server that floods it as fast as TCP takes
// the messages, with the sockets' own buffers (megabytes on loopback). Cheap
// messages drain at the machine's speed, not a count a frame, so the view
// stays close behind a live flood and the loss of a server that closes after
// one comes soon after the close; welcomes queued behind a newer one are
// void, so a welcome flood costs one load a frame at most, and whatever
// follows it comes at once.
//
// A frame here is an update followed by a pause for the frame's own work.
// Frames are what is counted; the wall-clock figures printed are this
// machine's.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "vexa_client/game/game_fixture.hpp"
#include "vexa_client/support/log_capture.hpp"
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
using Clock = std::chrono::steady_clock;

// Generous for a loaded machine: each frame takes what is queued within a
// share longer than the product's, and the frame's own work leaves the
// network thread time to read.
constexpr auto frame_share = 50ms;
constexpr auto frame_work = 8ms;
// Two seconds of frames at 60 a second.
constexpr int two_seconds_of_frames = 120;

bool announced(const Game& game, std::string_view text) {
  return std::any_of(game.announcements.begin(), game.announcements.end(),
                     [&](const auto& shown) { return shown.second == text; });
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The frames a view runs, counted from the moment `started` first holds.
struct FrameCount {
  Game& game;
  int frames = 0;
  std::optional<int> from;
  Clock::time_point from_time;

  // `started(wait)` may wait that long for the start. The server records a
  // write once it is done, which may be after the view already has it.
  template <class Started, class Done>
  bool run(Started started, Done done, int most_frames) {
    while (!done()) {
      if (frames == most_frames) return false;
      if (!from && started(0ms)) {
        from = frames;
        from_time = Clock::now();
      }
      game.update(frame_seconds, {});
      ++frames;
      std::this_thread::sleep_for(frame_work);
    }
    if (!from && started(5s)) {
      from = frames;
      from_time = Clock::now();
    }
    return true;
  }
  int since() const { return from ? frames - *from : -1; }
};

// Floods of cheap messages: many a frame's share of time can take.
struct FloodCase {
  const char* name;
  Step flood;
};

std::vector<FloodCase> flood_cases(PlayerId player) {
  return {
      {"own-state snapshots", step::Flood{snapshot_msg(100, {player_state(player, NetId{10}, {0, 1, 0})}), 100'000}},
      {"empty binary messages", step::FloodBytes{{}, 300'000}},
  };
}

Game flooded_view(const TestGameServer& server) {
  Game game = Game::connect_with(server.address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});
  game.message_budget.per_frame = frame_share;
  return game;
}

TEST(GameFlood, TheLossOfAServerThatClosesAfterAFloodComesWithinTwoSecondsOfFrames) {
  const PlayerId player{1};
  for (const FloodCase& test : flood_cases(player)) {
    SCOPED_TRACE(test.name);
    auto server = TestGameServer::start_scripted({Conversation{
        Opening::Accept,
        {step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)}, test.flood,
         step::Send{ServerMsg{ServerMsg::Notice{"прощай"}}}, step::Close{}}}});
    ASSERT_TRUE(server);
    Game game = flooded_view(*server);
    FrameCount count{game};
    ASSERT_TRUE(count.run([&](std::chrono::milliseconds wait) { return server->wait_for_kind("closing", 1, wait); },
                          [&] { return game.status.is<Status::Reconnecting>(); }, 100'000));
    std::cout << "[ figure ] " << test.name << ": the loss came " << count.since() << " frames, "
              << seconds_since(count.from_time) << " s after the server's close (" << count.frames
              << " frames in all)\n";
    EXPECT_GE(count.since(), 0) << "the server never closed";
    EXPECT_LE(count.since(), two_seconds_of_frames);
    EXPECT_TRUE(announced(game, "прощай")) << "the newest messages before the end are still handled";
  }
}

TEST(GameFlood, ALiveFloodKeepsTheViewWithinTwoSecondsOfFramesOfTheServer) {
  const PlayerId player{1};
  for (const FloodCase& test : flood_cases(player)) {
    SCOPED_TRACE(test.name);
    // The line is written once the sockets' buffers are full of the flood
    // ahead of it, and the flood goes on behind it.
    auto server = TestGameServer::start_scripted({Conversation{
        Opening::Accept,
        {step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)}, test.flood,
         step::Send{ServerMsg{ServerMsg::Notice{"сейчас"}}}, test.flood}}});
    ASSERT_TRUE(server);
    Game game = flooded_view(*server);
    FrameCount count{game};
    ASSERT_TRUE(count.run([&](std::chrono::milliseconds wait) { return server->wait_for_kind("Notice", 1, wait); },
                          [&] { return announced(game, "сейчас"); }, 100'000));
    std::cout << "[ figure ] " << test.name << ": a line came " << count.since() << " frames, "
              << seconds_since(count.from_time) << " s after the server wrote it (" << count.frames
              << " frames in all)\n";
    EXPECT_GE(count.since(), 0) << "the server never wrote the line";
    EXPECT_LE(count.since(), two_seconds_of_frames);
  }
}

// A welcome loads a whole game, far slower than welcomes arrive: the view
// loads the newest there is each frame, and the end of the flood (a line and
// a close, or a reset) reaches it within a few frames.
TEST(GameFlood, AWelcomeFloodLoadsOnlyTheNewestAndWhatFollowsComesAtOnce) {
  struct Case {
    const char* name;
    Step ending;
    const char* recorded;  // the server's record of the ending
    std::string_view reason;
  };
  const Case cases[] = {
      {"line and close", step::Close{}, "closing", "сервер закрыл соединение"},
      {"reset", step::Reset{}, "reset", "ошибка соединения: "},
  };
  constexpr std::size_t welcomes = 3000;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto server = TestGameServer::start_scripted({Conversation{
        Opening::Accept,
        {step::Receive{},
         step::Flood{vexa_client::testing::welcome(PlayerId{5}, WorldKind::lobby(), small_game_json(false)), welcomes},
         step::Welcome{PlayerId{6}, WorldKind::lobby(), small_game_json(false)},
         step::Send{ServerMsg{ServerMsg::Notice{"прощай"}}}, test.ending},
        // A reconnection finds nobody.
    }, Conversation{Opening::Refuse, {}}});
    ASSERT_TRUE(server);
    vexa_client::testing::LogCapture log;
    Game game = flooded_view(*server);
    FrameCount count{game};
    ASSERT_TRUE(count.run([&](std::chrono::milliseconds wait) { return server->wait_for_kind(test.recorded, 1, wait); },
                          [&] { return game.status.is<Status::Reconnecting>(); }, 400));
    const auto records = log.records();
    const auto loads = std::count_if(records.begin(), records.end(),
                                     [](const auto& record) { return record.text.starts_with("в игре «проба»"); });
    std::cout << "[ figure ] " << test.name << ": " << loads << " of " << welcomes + 1 << " welcomes loaded; the loss came "
              << count.since() << " frames, " << seconds_since(count.from_time) << " s after the server's end\n";
    EXPECT_GE(count.since(), 0) << "the server never ended";
    EXPECT_LE(count.since(), 10);
    EXPECT_LT(static_cast<std::size_t>(loads), welcomes / 10);
    EXPECT_TRUE(log.contains(std::string(test.reason))) << test.reason;
    if (test.recorded == std::string_view("closing")) {
      EXPECT_EQ(game.own_id, PlayerId{6}) << "the newest welcome is loaded";
      EXPECT_TRUE(announced(game, "прощай"));
    }
  }
}

}  // namespace
}  // namespace vexa_client::game::testing
