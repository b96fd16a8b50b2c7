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
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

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
// Seconds of frames at 60 a second.
constexpr int one_second_of_frames = 60;
constexpr int two_seconds_of_frames = 120;
constexpr int five_seconds_of_frames = 300;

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

Game flooded_view(const TestGameServer& server, std::chrono::nanoseconds share = frame_share) {
  Game game = Game::connect_with(server.address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});
  game.message_budget.per_frame = share;
  return game;
}

// A server's write and the view's seeing it, by frame: the frame on which the
// write is due (the server's record first shows it, or the test sends it),
// and the one after which the view first shows it.
struct Lag {
  std::string name;
  std::function<bool()> written;
  std::function<bool()> seen;
  std::optional<int> written_at;
  std::optional<int> seen_at;
};

// Frames until the view has lost the server, `most_frames` ran, or a lag is
// already past `bound` (the test has failed by then); `after` looks at the
// view after each frame. Answers the frames run.
int run_until_lost(Game& game, std::span<Lag> lags, int most_frames, int bound,
                   const std::function<void(int frame)>& after = {}) {
  int frames = 0;
  const auto overdue = [&](const Lag& lag) {
    return lag.written_at && !lag.seen_at && frames - *lag.written_at > bound;
  };
  for (; frames < most_frames && !game.status.is<Status::Reconnecting>(); ++frames) {
    if (std::any_of(lags.begin(), lags.end(), overdue)) break;
    for (Lag& lag : lags) {
      if (!lag.written_at && lag.written()) lag.written_at = frames;
    }
    game.update(frame_seconds, {});
    if (after) after(frames);
    for (Lag& lag : lags) {
      if (!lag.seen_at && lag.seen()) lag.seen_at = frames;
    }
    std::this_thread::sleep_for(frame_work);
  }
  return frames;
}

// Each write seen within `bound` frames of when it was due.
void expect_lags_within(std::span<Lag> lags, int frames, int bound) {
  for (Lag& lag : lags) {
    SCOPED_TRACE(lag.name);
    // A write the server recorded only after the view had it counts from then.
    if (lag.seen_at && !lag.written_at && lag.written()) lag.written_at = *lag.seen_at;
    ASSERT_TRUE(lag.written_at.has_value()) << "never written";
    ASSERT_TRUE(lag.seen_at.has_value()) << "due on frame " << *lag.written_at << ", not seen by frame " << frames;
    const int late = std::max(*lag.seen_at - *lag.written_at, 0);
    std::cout << "[ figure ] " << lag.name << " came " << late << " frames after it was due (" << frames
              << " frames in all)\n";
    EXPECT_LE(late, bound);
  }
}

// The server wrote at least `count` messages of this kind.
std::function<bool()> server_wrote(const TestGameServer& server, std::string kind, std::size_t count) {
  return [&server, kind = std::move(kind), count] { return server.wait_for_kind(kind, count, 0ms); };
}

// Small messages a server sends between its snapshots: a 3-byte effect and a
// screen text.
struct SmallMessage {
  const char* name;
  ServerMsg message;
};
std::vector<SmallMessage> small_messages() {
  return {{"an effect", ServerMsg{ServerMsg::ServerEffect{"", std::nullopt}}},
          {"a screen text", ServerMsg{ServerMsg::Show{"top", "счёт 3:2", {1, 1, 1}}}}};
}

// The server's script up to its 120th input received: a welcome, an own
// state, and the view's inputs, none of them acknowledged.
std::vector<Step> opening_with_120_pending(PlayerId player) {
  std::vector<Step> steps{step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)},
                          step::Send{snapshot_msg(1, {player_state(player, NetId{10}, {0, 1, 0})})}};
  for (std::size_t input = 0; input < max_pending_inputs; ++input) steps.push_back(step::Receive{});
  return steps;
}

// A server that, once 120 inputs are in, sends own states that acknowledge
// none of them, each followed by `paired`, as fast as TCP takes them (lines
// sent by the test go between them), and refuses a second connection.
std::unique_ptr<TestGameServer> paired_flood_server(PlayerId player, const ServerMsg& paired) {
  std::vector<Step> steps = opening_with_120_pending(player);
  steps.push_back(
      step::Flood{snapshot_msg(2, {player_state(player, NetId{10}, {0, 1, 0})}), 1'000'000'000, 1, true, paired});
  return TestGameServer::start_scripted(
      {Conversation{Opening::Accept, std::move(steps)}, Conversation{Opening::Refuse, {}}});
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
  std::vector<Step> steps = opening_with_120_pending(player);
  steps.push_back(step::Flood{own_state(2), own_states, 1});
  steps.push_back(step::Send{ServerMsg{ServerMsg::Notice{"раз"}}});
  steps.push_back(step::Flood{own_state(2 + own_states), own_states, 1});
  steps.push_back(step::Send{ServerMsg{ServerMsg::Notice{"два"}}});
  steps.push_back(step::Flood{own_state(2 + 2 * own_states), last_snapshots, 1});
  steps.push_back(step::Close{});
  auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, std::move(steps)}});
  ASSERT_TRUE(server);
  Game game = flooded_view(*server);

  Lag lags[] = {
      {"the line between", server_wrote(*server, "Notice", 1), [&] { return announced(game, "раз"); }},
      {"the last line", server_wrote(*server, "Notice", 2), [&] { return announced(game, "два"); }},
      {"the loss", server_wrote(*server, "closing", 1), [&] { return game.status.is<Status::Reconnecting>(); }},
  };
  std::size_t most_pending = 0;
  const int frames = run_until_lost(game, lags, 3000, two_seconds_of_frames,
                                    [&](int) { most_pending = std::max(most_pending, game.pending_inputs.size()); });
  EXPECT_EQ(most_pending, max_pending_inputs);
  expect_lags_within(lags, frames, two_seconds_of_frames);
}

// Own-state snapshots that acknowledge nothing, each followed by a small
// message (a 3-byte effect, or a screen text), as fast as TCP takes them; the
// test, on the frame clock, has the server send a line every second of
// frames, seven in all, and at eight seconds a last line and a close. The
// view replays its 120 pending inputs once a frame, not once a pair, so it
// drains the pairs as fast as own states alone: each line and the loss come
// within five seconds of frames of when they were due.
TEST(GameFlood, OwnStatesPairedWithSmallMessagesLeaveEachLineAndTheEndWithinFiveSecondsOfFrames) {
  const PlayerId player{1};
  constexpr int lines_between = 7;
  constexpr int line_period = one_second_of_frames;
  const auto line = [](int k) { return "строка " + std::to_string(k + 1); };
  for (const SmallMessage& small : small_messages()) {
    SCOPED_TRACE(small.name);
    auto server = paired_flood_server(player, small.message);
    ASSERT_TRUE(server);
    // The frame's share as shipped: a longer one would drain even a replay a
    // pair fast enough to hide it.
    Game game = flooded_view(*server, MessageBudget{}.per_frame);

    // The frame clock starts once the flood does (the 120th input is in).
    std::optional<int> flood_start;
    int frame_now = 0;
    const auto due = [&](int period) {
      return [&flood_start, &frame_now, period] { return flood_start && frame_now - *flood_start >= period; };
    };
    const int closing_period = (lines_between + 1) * line_period;
    std::vector<Lag> lags;
    for (int k = 0; k < lines_between; ++k) {
      lags.push_back({line(k), due((k + 1) * line_period), [&game, text = line(k)] { return announced(game, text); }});
    }
    lags.push_back({"the last line", due(closing_period), [&] { return announced(game, "последняя"); }});
    lags.push_back({"the loss", due(closing_period), [&] { return game.status.is<Status::Reconnecting>(); }});
    std::size_t most_pending = 0;
    int sent = 0;
    const int frames = run_until_lost(game, lags, 5000, five_seconds_of_frames, [&](int frame) {
      most_pending = std::max(most_pending, game.pending_inputs.size());
      frame_now = frame + 1;
      if (!flood_start && server->wait_for_kind("Input", max_pending_inputs, 0ms)) flood_start = frame_now;
      if (!flood_start || sent > lines_between || frame_now - *flood_start < (sent + 1) * line_period) return;
      if (sent < lines_between) {
        server->send(ServerMsg{ServerMsg::Notice{line(sent)}});
      } else {
        server->send(ServerMsg{ServerMsg::Notice{"последняя"}});
        server->close_connection();
      }
      ++sent;
    });
    EXPECT_EQ(most_pending, max_pending_inputs);
    std::cout << "[ figure ] " << small.name << ": " << game.replayed_inputs << " inputs replayed in " << frames
              << " frames; newest snapshot tick " << (game.snapshots.empty() ? 0 : game.snapshots.back().tick) << "\n";
    expect_lags_within(lags, frames, five_seconds_of_frames);
  }
}

// The same pairs at a live server's pace: each frame one own-state snapshot
// acknowledging every input the server has, and one small message; a line
// every second, then a line and a close. Nothing waits: each line and the
// loss within a second of frames of when the test sent them.
TEST(GameFlood, OwnStatesPairedAtALivePaceLeaveEachLineAndTheEndWithinASecondOfFrames) {
  const PlayerId player{1};
  constexpr int lines = 5;
  const auto line = [](int k) { return "строка " + std::to_string(k + 1); };
  for (const SmallMessage& small : small_messages()) {
    SCOPED_TRACE(small.name);
    auto server = TestGameServer::start_scripted(
        {Conversation{Opening::Accept,
                      {step::Receive{}, step::Welcome{player, WorldKind::lobby(), small_game_json(false)},
                       step::Send{snapshot_msg(1, {player_state(player, NetId{10}, {0, 1, 0})})}}},
         Conversation{Opening::Refuse, {}}});
    ASSERT_TRUE(server);
    Game game = flooded_view(*server);

    // The test is the server's clock: a tick a frame, the line of a second
    // sent on its last frame, the close a second after the last of them.
    int frame_now = 0;
    const auto sent_on = [&](int frame) { return [&frame_now, frame] { return frame_now >= frame; }; };
    const auto line_frame = [](int k) { return (k + 1) * one_second_of_frames; };
    const int closing_frame = line_frame(lines);
    std::vector<Lag> lags;
    for (int k = 0; k < lines; ++k) {
      lags.push_back({line(k), sent_on(line_frame(k)), [&game, text = line(k)] { return announced(game, text); }});
    }
    lags.push_back({"the last line", sent_on(closing_frame), [&] { return announced(game, "последняя"); }});
    lags.push_back({"the loss", sent_on(closing_frame), [&] { return game.status.is<Status::Reconnecting>(); }});
    std::size_t most_pending = 0;
    std::uint64_t tick = 1;
    const int frames =
        run_until_lost(game, lags, closing_frame + 3 * one_second_of_frames, one_second_of_frames, [&](int frame) {
          most_pending = std::max(most_pending, game.pending_inputs.size());
          frame_now = frame + 1;
          if (frame_now > closing_frame) return;
          std::uint32_t acked = 0;
          for (const auto& [connection, message] : server->received()) {
            if (const auto* input = std::get_if<ClientMsg::Input>(&message.value)) acked = std::max(acked, input->seq);
          }
          server->send(snapshot_msg(++tick, {player_state(player, NetId{10}, {0, 1, 0}, acked)}));
          server->send(small.message);
          for (int k = 0; k < lines; ++k) {
            if (frame_now == line_frame(k)) server->send(ServerMsg{ServerMsg::Notice{line(k)}});
          }
          if (frame_now == closing_frame) {
            server->send(ServerMsg{ServerMsg::Notice{"последняя"}});
            server->close_connection();
          }
        });
    EXPECT_GT(most_pending, 0U);
    EXPECT_LT(most_pending, max_pending_inputs) << "the inputs are acknowledged as they come";
    expect_lags_within(lags, frames, one_second_of_frames);
  }
}

// The machine's load, for the figures of a measurement by hand.
std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string text;
  std::getline(file, text);
  return text;
}

// Frames as the program runs them, 1/60 s apart on the wall clock, the
// frame's message share as shipped, until `until()`; `after()` looks at the
// view once each is done.
template <class Until, class After>
void run_real_time_frames(Game& game, Until until, After after) {
  constexpr auto frame_period = std::chrono::microseconds(16'667);
  auto last = Clock::now();
  while (!until()) {
    const auto start = Clock::now();
    game.update(static_cast<float>(std::chrono::duration<double>(start - last).count()), {});
    last = start;
    after();
    std::this_thread::sleep_until(start + frame_period);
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
  const auto opening = [&] { return opening_with_120_pending(player); };
  constexpr double bound_seconds = 5.0;
  std::cout << "[ figure ] load before: " << load_average() << "\n";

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
    run_real_time_frames(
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
    run_real_time_frames(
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
  std::cout << "[ figure ] load after: " << load_average() << "\n";
}

// The pairs at the product's pace, for a measurement by hand (about a
// minute a case; run with --gtest_also_run_disabled_tests): own-state
// snapshots that acknowledge nothing, each followed by a 3-byte effect or a
// screen text, as fast as TCP takes them for 40 s, a line written between
// them every 5 s; at 40 s a last line and a close. Each line is due within
// 5 s of when the server meant to send it, the loss within 5 s of the close.
TEST(GameFlood, DISABLED_OwnStatesPairedWithSmallMessagesInRealTimeFramesLeaveEachLineAndTheEndWithinFiveSeconds) {
  const PlayerId player{1};
  constexpr double bound_seconds = 5.0;
  constexpr int lines = 8;  // the last at 40 s, with the close
  const auto line = [](int k) { return k + 1 < lines ? "строка " + std::to_string(k + 1) : std::string("последняя"); };
  std::cout << "[ figure ] load before: " << load_average() << "\n";
  for (const SmallMessage& small : small_messages()) {
    SCOPED_TRACE(small.name);
    auto server = paired_flood_server(player, small.message);
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), net::ConnectOptions{"проба", "Аня", "токен", "", {}});
    std::optional<Clock::time_point> flood_start;
    std::optional<Clock::time_point> closing;
    std::optional<double> end_after;                 // seconds after the close was written
    std::vector<std::optional<double>> seen(lines);  // seconds after the line was due
    int sent = 0;
    run_real_time_frames(
        game,
        [&] {
          return game.status.is<Status::Reconnecting>() ||
                 (flood_start && Clock::now() - *flood_start > std::chrono::seconds(40 + 60));
        },
        [&] {
          const auto now = Clock::now();
          if (!flood_start && server->wait_for_kind("Input", max_pending_inputs, 0ms)) flood_start = now;
          if (!flood_start) return;
          const auto due = [&](int k) { return *flood_start + std::chrono::seconds(5 * (k + 1)); };
          if (sent < lines && now >= due(sent)) {
            server->send(ServerMsg{ServerMsg::Notice{line(sent)}});
            if (++sent == lines) server->close_connection();
          }
          if (!closing && server->wait_for_kind("closing", 1, 0ms)) closing = now;
          for (int k = 0; k < sent; ++k) {
            if (!seen[k] && announced(game, line(k))) seen[k] = std::chrono::duration<double>(now - due(k)).count();
          }
          if (closing && game.status.is<Status::Reconnecting>()) end_after = seconds_since(*closing);
        });
    std::cout << "[ figure ] " << small.name << ": newest snapshot seen: tick "
              << (game.snapshots.empty() ? 0 : game.snapshots.back().tick) << "; pending inputs "
              << game.pending_inputs.size() << "; replayed inputs " << game.replayed_inputs << "\n";
    for (int k = 0; k < lines; ++k) {
      SCOPED_TRACE(line(k));
      EXPECT_TRUE(seen[k].has_value()) << "never seen";
      if (seen[k]) {
        std::cout << "[ figure ] " << small.name << ": " << line(k) << " seen " << *seen[k] << " s after it was due\n";
        EXPECT_LE(*seen[k], bound_seconds);
      }
    }
    ASSERT_TRUE(closing.has_value()) << "the server never closed";
    ASSERT_TRUE(end_after.has_value()) << "the loss never came";
    std::cout << "[ figure ] " << small.name << ": the loss came " << *end_after << " s after the server's close\n";
    EXPECT_LE(*end_after, bound_seconds);
  }
  std::cout << "[ figure ] load after: " << load_average() << "\n";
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
