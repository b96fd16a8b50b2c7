// The game view against real WebSocket servers on 127.0.0.1: the scripted
// test server for the welcome, the reconnection, the opening time-out, the
// ways a server ends or fails to, and a flood; the simulating one for online
// play with prediction.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/beast/core/error.hpp>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <thread>

#include "game_fixture.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_core/time/fixed_step.hpp"

namespace vexa_client::game::testing {
namespace {

using namespace std::chrono_literals;
using vexa_client::testing::close_frame;
using vexa_client::testing::Conversation;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
using vexa_core::Vec3;
using vexa_game::validate::WorldKind;
namespace step = vexa_client::testing::step;

// Updates a game view in real time, one frame per 1/60 s.
struct Pacer {
  Game& game;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

  // Answers the frame time given to the update.
  float frame(const vexa_core::world::PlayerInput& input = {}) {
    std::this_thread::sleep_until(last + 16667us);
    const auto now = std::chrono::steady_clock::now();
    const float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    game.update(dt, input);
    return dt;
  }
  template <class Done>
  bool until(Done done, std::chrono::milliseconds limit, const vexa_core::world::PlayerInput& input = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame(input);
    }
    return true;
  }
};

net::ConnectOptions options(std::string token) { return {"проба", "Аня", std::move(token), "билет", {}}; }

TEST(RealServer, WelcomeOverASocketTakesTheGameOnline) {
  auto server = TestGameServer::start_scripted(
      {Conversation{Opening::Accept, {step::Receive{}, step::Welcome{PlayerId{5}, WorldKind::arena("поле"), small_game_json()}}}});
  ASSERT_TRUE(server);
  Game game = Game::connect_with(server->address(), options("токен-1"));
  Pacer pacer{game};
  ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Online>(); }, 5s));
  EXPECT_EQ(game.own_id, PlayerId{5});
  EXPECT_EQ(game.world, WorldKind::arena("поле"));
  const auto received = server->received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].second, (ClientMsg{ClientMsg::Hello{24, "Аня", "проба", "токен-1", "билет"}}));
}

TEST(RealServer, ALostServerIsJoinedAgainAsTheSamePlayer) {
  auto server = TestGameServer::start_scripted(
      {Conversation{Opening::Accept, {step::Receive{}, step::Welcome{PlayerId{5}, WorldKind::lobby(), small_game_json()}}},
       Conversation{Opening::Accept, {step::Receive{}, step::Welcome{PlayerId{5}, WorldKind::lobby(), small_game_json()}}}});
  ASSERT_TRUE(server);
  Game game = Game::connect_with(server->address(), options("токен-2"));
  Pacer pacer{game};
  ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Online>(); }, 5s));
  // Closed only now: a close timed by the server could arrive while a slow
  // machine still loads the welcome's game, and the view would be back
  // before this test saw it reconnecting.
  server->close_connection();
  ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Reconnecting>(); }, 5s));
  EXPECT_EQ(game.status, (Status{Status::Reconnecting{0}}));
  ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Online>(); }, 5s));
  EXPECT_EQ(server->connections(), 2U);
  EXPECT_EQ(game.own_id, PlayerId{5});
}

TEST(RealServer, AServerThatNeverAnswersFallsBackAfterTheConnectionsOwnTimeOut) {
  auto server = TestGameServer::start_scripted({Conversation{Opening::Stall, {}}});
  ASSERT_TRUE(server);
  Game game = Game::idle(server->address(), options("токен-3"));
  game.connection_limits.opening = 300ms;
  game.open();
  Pacer pacer{game};
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Offline>(); }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  const auto& reason = std::get<Status::Offline>(game.status.value).reason;
  EXPECT_NE(reason.find("не ответил вовремя"), std::string::npos) << reason;
}

TEST(RealServer, AServerDroppingAtEveryStepLeavesASoundView) {
  const std::vector<vexa_client::testing::Step> script{
      step::Receive{}, step::Welcome{PlayerId{5}, WorldKind::lobby(), small_game_json()},
      step::SendBytes{{9, 9, 9}}, step::Send{snapshot_msg(40, {player_state(PlayerId{5}, NetId{50}, {0, 1, 0})})},
      step::SendText{"текст"}, step::Send{ServerMsg{ServerMsg::Notice{"привет"}}}};
  for (std::size_t cut = 0; cut <= script.size(); ++cut) {
    for (const bool reset : {false, true}) {
      SCOPED_TRACE(std::to_string(cut) + (reset ? " reset" : " close"));
      Conversation conversation{
          Opening::Accept,
          std::vector<vexa_client::testing::Step>(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(cut))};
      if (reset) {
        conversation.steps.push_back(step::Reset{});
      } else {
        conversation.steps.push_back(step::Close{});
      }
      auto server = TestGameServer::start_scripted({conversation, Conversation{Opening::Refuse, {}}});
      ASSERT_TRUE(server);
      Game game = Game::connect_with(server->address(), options("токен-4"));
      Pacer pacer{game};
      const bool welcomed = cut >= 2;
      ASSERT_TRUE(pacer.until([&] { return !game.status.is<Status::Connecting>() && !game.status.is<Status::Online>(); }, 5s));
      if (welcomed) {
        EXPECT_TRUE(game.status.is<Status::Reconnecting>());
      } else {
        EXPECT_TRUE(game.status.is<Status::Offline>());
        EXPECT_FALSE(game.connection.has_value());
      }
    }
  }
}

// A server that sends its close frame and shuts its socket without waiting
// for the answer: the answer fails, yet the server closed, which is what the
// view reports, while opening and while online.
TEST(RealServer, AServerClosingAndShuttingAtOnceIsReportedAsClosing) {
  const std::vector<vexa_client::testing::Step> close_and_shut{step::SendRaw{close_frame()}, step::Drop{}};
  {
    SCOPED_TRACE("right after the upgrade");
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, close_and_shut}});
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), options("токен-7"));
    Pacer pacer{game};
    ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Offline>(); }, 5s));
    EXPECT_EQ(game.status, (Status{Status::Offline{"сервер закрыл соединение"}}));
  }
  {
    SCOPED_TRACE("online");
    vexa_client::testing::LogCapture log;
    std::vector<vexa_client::testing::Step> steps{step::Receive{},
                                                  step::Welcome{PlayerId{5}, WorldKind::lobby(), small_game_json()}};
    steps.insert(steps.end(), close_and_shut.begin(), close_and_shut.end());
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, steps}, Conversation{Opening::Refuse, {}}});
    ASSERT_TRUE(server);
    Game game = Game::connect_with(server->address(), options("токен-8"));
    Pacer pacer{game};
    ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Reconnecting>(); }, 5s));
    EXPECT_TRUE(log.contains("сервер закрыл соединение. Пробую вернуться в мир "));
  }
}

// A server that sends its close frame and leaves the TCP connection open, and
// one that falls silent: each is lost within the connection's limits, and
// the view starts getting back to it.
TEST(RealServer, AHungOrSilentServerIsLostWithinTheConnectionsLimits) {
  struct Case {
    const char* name;
    std::vector<vexa_client::testing::Step> ending;
    std::string reason;
  };
  const Case cases[] = {
      {"close frame, TCP left open", {step::Hang{close_frame()}}, "сервер закрыл соединение"},
      {"silence", {}, "ошибка соединения: " + boost::system::error_code(boost::beast::error::timeout).message()},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    vexa_client::testing::LogCapture log;
    std::vector<vexa_client::testing::Step> steps{step::Receive{},
                                                  step::Welcome{PlayerId{5}, WorldKind::lobby(), small_game_json()}};
    steps.insert(steps.end(), test.ending.begin(), test.ending.end());
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, steps}, Conversation{Opening::Refuse, {}}});
    ASSERT_TRUE(server);
    Game game = Game::idle(server->address(), options("токен-9"));
    game.connection_limits.close = 200ms;
    game.connection_limits.idle = 400ms;
    game.open();
    Pacer pacer{game};
    ASSERT_TRUE(pacer.until([&] { return game.status.is<Status::Reconnecting>(); }, 5s));
    EXPECT_TRUE(log.contains(test.reason + ". Пробую вернуться в мир ")) << test.reason;
  }
}

// A server flooding the view with welcomes of 1 MB each, every one loading a
// game: no frame stalls, and what waits is held to the connection's
// (shortened) limit.
TEST(RealServer, AFloodingServerNeitherStopsTheFramesNorFillsTheMemory) {
  auto padded = vexa_client::testing::welcome(PlayerId{5}, WorldKind::lobby(), small_game_json(false));
  std::get<ServerMsg::Welcome>(padded.value).server = std::string(1 << 20, 'x');
  constexpr std::size_t flood = 60;
  auto server = TestGameServer::start_scripted({Conversation{
      Opening::Accept,
      {step::Receive{}, step::Flood{padded, flood}, step::Welcome{PlayerId{6}, WorldKind::lobby(), small_game_json(false)}}}});
  ASSERT_TRUE(server);
  Game game = Game::idle(server->address(), options("токен-10"));
  game.connection_limits.max_undelivered = 8 << 20;
  game.open();

  std::uint64_t loads = 0;
  std::chrono::steady_clock::duration longest{};
  std::size_t frames = 0;
  const auto heap = vexa_heap_count::heap_use_of([&] {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (game.own_id != PlayerId{6} && std::chrono::steady_clock::now() < end) {
      const std::uint64_t serial = game.sim_serial;
      const auto start = std::chrono::steady_clock::now();
      game.update(1.0F / 60.0F, {});
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
      // Serials are counted for the whole process: the first welcome jumps.
      loads += serial == 0 ? (game.sim_serial != 0 ? 1 : 0) : game.sim_serial - serial;
      ++frames;
      std::this_thread::sleep_for(1ms);  // a frame's own work, leaving the machine to the network
    }
  });
  ASSERT_EQ(game.own_id, PlayerId{6}) << "the flood never got through";
  EXPECT_LT(longest, 1s);
  EXPECT_LT(heap.peak_bytes, std::size_t{24} << 20);
  std::printf("flood of %zu 1 MB welcomes: %llu loaded in %zu frames, longest %.1f ms, peak heap %.1f MiB\n", flood,
              static_cast<unsigned long long>(loads), frames, std::chrono::duration<double, std::milli>(longest).count(),
              static_cast<double>(heap.peak_bytes) / (1 << 20));
}

// Both sides on one clock, so that nothing measured depends on the machine's
// speed: a frame is one fixed step of the view, then, once the server holds
// every input the view sent, one tick of the server's world, whose snapshot
// the view takes before the next frame. The wall clock only bounds a wait that
// never ends.
struct Lockstep {
  Game& game;
  TestGameServer& server;
  static constexpr auto longest_wait = 30s;

  // The view's frames until its welcome, the server standing still.
  bool welcomed() {
    const auto end = std::chrono::steady_clock::now() + longest_wait;
    while (!game.own_id) {
      if (std::chrono::steady_clock::now() > end) return false;
      game.update(0.0F, {});
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Answers the frame time given to the update; a stuck side fails the test.
  float frame(const vexa_core::world::PlayerInput& input = {}) {
    game.update(vexa_core::time::tick_seconds, input);
    if (!server.wait_for_kind("Input", game.input_seq, longest_wait)) {
      ADD_FAILURE() << "the server never got input " << game.input_seq;
      return vexa_core::time::tick_seconds;
    }
    const std::uint64_t tick = server.step();
    const auto end = std::chrono::steady_clock::now() + longest_wait;
    // A frame of no time only takes in what arrived: no tick, no decay.
    while (game.snapshots.empty() || game.snapshots.back().tick < tick) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the view never got the snapshot of tick " << tick;
        break;
      }
      std::this_thread::sleep_for(100us);
      game.update(0.0F, input);
    }
    return vexa_core::time::tick_seconds;
  }
  template <class Done>
  bool until(Done done, int most_frames, const vexa_core::world::PlayerInput& input = {}) {
    for (int i = 0; !done(); ++i) {
      if (i == most_frames || ::testing::Test::HasFailure()) return false;
      frame(input);
    }
    return true;
  }
};

// Online play against the simulating server: walking to the lift of the
// field, jumping on it and riding it up, the client's prediction agrees with
// the server each time a snapshot arrives.
TEST(RealServer, PredictionAgreesWithTheServerWhileWalkingJumpingAndRiding) {
  vexa_client::testing::SimulationOptions simulation;
  simulation.world = WorldKind::arena("поле");
  simulation.wait_for_inputs = true;
  simulation.stepped_by_test = true;
  auto server = TestGameServer::start_simulating(simulation);
  ASSERT_TRUE(server);
  Game game = Game::connect_with(server->address(), options("токен-5"));
  Lockstep lockstep{game, *server};
  ASSERT_TRUE(lockstep.welcomed());
  // Nobody moves before the arena's round begins; the first steps after it
  // begins are corrected once, as the client learns of it only then.
  const auto playing = [&] {
    return game.own.ready &&
           game.sim.round_phase_in(game.sim.scope_of(*game.own_id)) == vexa_core::world::RoundPhase::Playing;
  };
  ASSERT_TRUE(lockstep.until(playing, 600));

  // The largest disagreement a snapshot revealed: how far the correction
  // moved in one frame beyond its own decay.
  float worst = 0.0F;
  const auto play = [&](const vexa_core::world::PlayerInput& input) {
    const Vec3 before = game.own.correction;
    const float decay = std::exp(-correction_decay_rate * lockstep.frame(input));
    const Vec3 after = game.own.correction;
    worst = std::max(worst, std::hypot(after.x - before.x * decay, after.y - before.y * decay,
                                       after.z - before.z * decay));
  };
  const auto predicted = [&] { return game.sim.player_position(*game.own_id).value_or(Vec3{}); };
  // Steers by the own prediction until within `reach` of `target` (x, z).
  const auto walk_to = [&](Vec3 target, float reach, bool jump) {
    for (int frames = 0; frames < 360; ++frames) {
      const Vec3 at = predicted();
      const float dx = target.x - at.x;
      const float dz = target.z - at.z;
      const float distance = std::hypot(dx, dz);
      if (distance < reach) return true;
      vexa_core::world::PlayerInput input;
      input.move = {dx / distance, dz / distance};
      input.jump = jump;
      play(input);
    }
    return false;
  };

  // Walk up beside the lift and wait there until it is low enough to jump on.
  const Vec3 lift{8.0F, 0.0F, 2.0F};
  ASSERT_TRUE(walk_to({5.0F, 0.0F, 2.0F}, 0.2F, false)) << "never reached the lift";
  const auto& objects = game.sim.runtime.objects;
  const auto lift_object = std::find_if(objects.begin(), objects.end(), [](const auto& object) {
    return !object.removed && object.name.ends_with("лифт");
  });
  ASSERT_NE(lift_object, objects.end());
  const auto lift_height = [&] { return lift_object->mover_offset(game.sim.tick).value_or(Vec3{}).y; };
  ASSERT_TRUE(lockstep.until([&] { return lift_height() < 0.3F; }, 600));

  // Jump on it, then ride it for four seconds.
  const float ground = predicted().y;
  ASSERT_TRUE(walk_to(lift, 0.4F, true)) << "never got on the lift";
  float highest = ground;
  for (int i = 0; i < 240; ++i) {
    play({});
    highest = std::max(highest, predicted().y);
  }
  EXPECT_GT(highest, ground + 1.5F) << "the lift should have carried the player up";

  // Each snapshot agreed with the prediction to within 5 cm.
  EXPECT_LT(worst, 0.05F);
  // The client and the server see the player at the same place, up to the
  // lift's motion over the ticks the client runs ahead.
  const auto server_position = server->player_position(*game.own_id);
  ASSERT_TRUE(server_position);
  const Vec3 client = predicted();
  EXPECT_LT(std::hypot(client.x - server_position->x, client.z - server_position->z), 0.05F);
  EXPECT_LT(std::abs(client.y - server_position->y), 0.5F);
}

// Once warm, an online frame of the game view (snapshots decoded and
// reconciled, one input encoded and sent per tick) allocates nothing on its
// own thread: buffers go round between it and the network thread, and every
// queue and scratch list keeps its storage. A game without client scripts:
// their view of the world is still rebuilt, with its maps, at each run.
TEST(RealServer, AWarmOnlineFrameAllocatesNothing) {
  vexa_client::testing::SimulationOptions simulation;
  simulation.game = small_game_json(false);
  auto server = TestGameServer::start_simulating(simulation);
  ASSERT_TRUE(server);
  Game game = Game::connect_with(server->address(), options("токен-6"));
  Pacer pacer{game};
  ASSERT_TRUE(pacer.until([&] { return game.own.ready; }, 5s));
  vexa_core::world::PlayerInput walking;
  walking.move = {0.6F, 0.8F};
  walking.yaw = 0.5F;
  for (int i = 0; i < 240; ++i) pacer.frame(walking);

  std::size_t allocations = 0;
  std::size_t snapshots = 0;
  for (int i = 0; i < 240; ++i) {
    const std::uint64_t newest = game.snapshots.empty() ? 0 : game.snapshots.back().tick;
    allocations += vexa_heap_count::thread_heap_use_of([&] { pacer.frame(walking); }).allocations;
    if (!game.snapshots.empty() && game.snapshots.back().tick != newest) ++snapshots;
  }
  EXPECT_TRUE(game.status.is<Status::Online>());
  EXPECT_GT(snapshots, 100U) << "the frames measured should have handled the server's snapshots";
  EXPECT_EQ(allocations, 0U);
}

}  // namespace
}  // namespace vexa_client::game::testing
