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
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>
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

// A server that never acknowledges an input, its own-state snapshots each a
// tick newer, a line between them and a line, its last snapshots and its
// close at the end: the view keeps its 120 inputs pending all along, and yet
// drains the flood as fast as any other. The lines and the loss come within
// two seconds of frames of the server's writes.
TEST(GameFlood, OwnStatesThatAcknowledgeNothingLeaveTheLinesAndTheEndWithinTwoSecondsOfFrames) {
  const PlayerId player{1};
  constexpr std::uint64_t own_states = 20'000;
  constexpr std::size_t last_snapshots = 20;
  const auto own_state = [&](std::uint64_t tick) { return snapshot_msg(tick, {player_state(player, NetId{10}, {0, 1, 0})}); };
  std::vector<Step> steps{step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)},
                          step::Send{own_state(1)}};
  for (std::size_t input = 0; input < max_pending_inputs; ++input) steps.push_back(step::Receive{});
  steps.push_back(step::Flood{own_state(2), own_states, 1});
  steps.push_back(step::Send{ServerMsg{ServerMsg::Notice{"раз"}}});
  steps.push_back(step::Flood{own_state(2 + own_states), own_states, 1});
  steps.push_back(step::Send{ServerMsg{ServerMsg::Notice{"два"}}});
  steps.push_back(step::Flood{own_state(2 + 2 * own_states), last_snapshots, 1});
  steps.push_back(step::Close{});
  auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, std::move(steps)}});
  ASSERT_TRUE(server);
  Game game = flooded_view(*server);

  // The frame on which the server's record first shows a write, and the one
  // after which the view first shows it.
  struct Lag {
    std::function<bool()> written;
    std::function<bool()> seen;
    std::optional<int> written_at;
    std::optional<int> seen_at;
  };
  const auto wrote = [&](std::string_view kind, std::size_t count) {
    return [&server, kind, count] { return server->wait_for_kind(kind, count, 0ms); };
  };
  Lag lags[] = {
      {wrote("Notice", 1), [&] { return announced(game, "раз"); }},
      {wrote("Notice", 2), [&] { return announced(game, "два"); }},
      {wrote("closing", 1), [&] { return game.status.is<Status::Reconnecting>(); }},
  };
  int frames = 0;
  std::size_t most_pending = 0;
  for (; frames < 3000 && !game.status.is<Status::Reconnecting>(); ++frames) {
    for (Lag& lag : lags) {
      if (!lag.written_at && lag.written()) lag.written_at = frames;
    }
    game.update(frame_seconds, {});
    most_pending = std::max(most_pending, game.pending_inputs.size());
    for (Lag& lag : lags) {
      if (!lag.seen_at && lag.seen()) lag.seen_at = frames;
    }
    std::this_thread::sleep_for(frame_work);
  }
  EXPECT_EQ(most_pending, max_pending_inputs);
  const char* names[] = {"the line between", "the last line", "the loss"};
  for (std::size_t i = 0; i < std::size(lags); ++i) {
    SCOPED_TRACE(names[i]);
    Lag& lag = lags[i];
    // A write the server recorded only after the view had it counts from then.
    if (lag.seen_at && !lag.written_at && lag.written()) lag.written_at = *lag.seen_at;
    ASSERT_TRUE(lag.written_at.has_value()) << "never written";
    ASSERT_TRUE(lag.seen_at.has_value()) << "never seen in " << frames << " frames";
    const int late = std::max(*lag.seen_at - *lag.written_at, 0);
    std::cout << "[ figure ] " << names[i] << " came " << late << " frames after the server wrote it (" << frames
              << " frames in all)\n";
    EXPECT_LE(late, two_seconds_of_frames);
  }
}

// The same server with frames in real time, for a measurement by hand (it
// runs for about a minute, so it is off unless asked for with
// --gtest_also_run_disabled_tests): frames of 1/60 s on the wall clock, the
// frame's message share as shipped. First own-state snapshots as fast as TCP
// takes them for 40 s, a line written between them every 5 s; then, on a new
// connection, 70,000 of them, a line, 20 more and a close. Each line is due
// within 5 s of when the server meant to send it, the loss within 5 s of the
// server's close.
TEST(GameFlood, DISABLED_OwnStatesInRealTimeFramesLeaveEachLineAndTheEndWithinFiveSeconds) {
  const PlayerId player{1};
  const auto own_state = [&](std::uint64_t tick) { return snapshot_msg(tick, {player_state(player, NetId{10}, {0, 1, 0})}); };
  const auto opening = [&] {
    std::vector<Step> steps{step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)},
                            step::Send{own_state(1)}};
    for (std::size_t input = 0; input < max_pending_inputs; ++input) steps.push_back(step::Receive{});
    return steps;
  };
  const auto load = [] {
    std::ifstream file("/proc/loadavg");
    std::string text;
    std::getline(file, text);
    return text;
  };
  constexpr auto frame_period = std::chrono::microseconds(16'667);
  constexpr double bound_seconds = 5.0;
  // A frame as the program runs it; `after` looks at the view once it is done.
  const auto run_frames = [&](Game& game, auto until, auto after) {
    auto last = Clock::now();
    while (!until()) {
      const auto start = Clock::now();
      game.update(static_cast<float>(std::chrono::duration<double>(start - last).count()), {});
      last = start;
      after();
      std::this_thread::sleep_until(start + frame_period);
    }
  };
  std::cout << "[ figure ] load before: " << load() << "\n";

  {
    SCOPED_TRACE("a line every 5 s for 40 s");
    std::vector<Step> steps = opening();
    steps.push_back(step::Flood{own_state(2), 1'000'000'000, 1, true});
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, std::move(steps)}});
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});
    std::optional<Clock::time_point> flood_start;
    constexpr int lines = 8;
    std::vector<std::optional<double>> seen(lines);  // seconds after the line was due
    int sent = 0;
    const auto line = [](int k) { return "строка " + std::to_string(k + 1); };
    run_frames(
        game,
        [&] {
          return (flood_start && Clock::now() - *flood_start > std::chrono::seconds(40 + 20)) ||
                 std::all_of(seen.begin(), seen.end(), [](const auto& at) { return at.has_value(); });
        },
        [&] {
          const auto now = Clock::now();
          if (!flood_start && server->wait_for_kind("Input", max_pending_inputs, 0ms)) flood_start = now;
          if (!flood_start) return;
          const auto due = [&](int k) { return *flood_start + std::chrono::seconds(5 * (k + 1)); };
          if (sent < lines && now >= due(sent)) server->send(ServerMsg{ServerMsg::Notice{line(sent++)}});
          for (int k = 0; k < sent; ++k) {
            if (!seen[k] && announced(game, line(k))) seen[k] = std::chrono::duration<double>(now - due(k)).count();
          }
        });
    std::cout << "[ figure ] newest snapshot seen: tick " << (game.snapshots.empty() ? 0 : game.snapshots.back().tick)
              << "; pending inputs " << game.pending_inputs.size() << "\n";
    for (int k = 0; k < lines; ++k) {
      SCOPED_TRACE(line(k));
      ASSERT_TRUE(seen[k].has_value()) << "never seen";
      std::cout << "[ figure ] " << line(k) << " seen " << *seen[k] << " s after it was due\n";
      EXPECT_LE(*seen[k], bound_seconds);
    }
  }
  {
    SCOPED_TRACE("70,000, a line, 20 and a close");
    std::vector<Step> steps = opening();
    steps.push_back(step::Flood{own_state(2), 70'000, 1});
    steps.push_back(step::Send{ServerMsg{ServerMsg::Notice{"последняя"}}});
    steps.push_back(step::Flood{own_state(70'002), 20, 1});
    steps.push_back(step::Close{});
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, std::move(steps)},
                                                  Conversation{Opening::Refuse, {}}});
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});
    std::optional<Clock::time_point> closing;
    std::optional<double> line_seen;
    const auto start = Clock::now();
    run_frames(
        game, [&] { return game.status.is<Status::Reconnecting>() || Clock::now() - start > 120s; },
        [&] {
          if (!closing && server->wait_for_kind("closing", 1, 0ms)) closing = Clock::now();
          if (!line_seen && announced(game, "последняя")) line_seen = seconds_since(start);
        });
    const double end_after = closing ? seconds_since(*closing) : -1.0;
    std::cout << "[ figure ] the loss came " << end_after << " s after the server's close; the last line "
              << (line_seen ? "seen" : "not seen") << "\n";
    ASSERT_TRUE(closing.has_value()) << "the server never closed";
    EXPECT_TRUE(game.status.is<Status::Reconnecting>());
    EXPECT_LE(end_after, bound_seconds);
  }
  std::cout << "[ figure ] load after: " << load() << "\n";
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
