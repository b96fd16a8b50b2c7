// The built program with a standard error nobody reads (a launcher that never
// drains the pipe: here a pipe shrunk to one page and full before the program
// starts, so even its first record would block) or whose reader is gone
// (`vexa-client 2>&1 | head`): it joins a server that announces 100 times a
// second, frames go on (the server keeps receiving the inputs of its ticks),
// and SIGTERM ends it with status 0 within the termination grace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "client_run.hpp"
#include "vexa_client/app/termination.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::Frame;
using vexa_client::testing::Opening;
using vexa_client::testing::Step;
using vexa_client::testing::TestGameServer;
using vexa_core::world::PlayerId;
using vexa_test::ClientProcess;
namespace step = vexa_client::testing::step;

// Generous: the program runs under the sanitizers on the software rasteriser.
struct StandardErrorLimits {
  std::chrono::milliseconds join = 60s;         // until the first inputs arrive
  std::chrono::milliseconds announcing = 60s;   // until the server sent every announcement
  std::chrono::milliseconds frames = 30s;       // until more inputs arrive
  // The end may come through the watch's overdue path at the grace; the slack
  // is for the machine's scheduling only.
  std::chrono::milliseconds exit = vexa_client::termination_grace + 3s;
};

constexpr PlayerId own_player{1};
constexpr std::size_t announcements = 300;  // 3 s at 100 a second
constexpr std::size_t inputs_of_frames = 30;

// A welcome, a snapshot with the own player (so the client plays and sends an
// input every tick), then announcements 10 ms apart.
std::vector<Step> announcing_game() {
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = 1;
  vexa_net::PlayerState own;
  own.player = own_player;
  own.character = vexa_core::world::NetId{0x100001};
  own.state.position = {0.0F, 1.0F, 0.0F};
  own.state.grounded = true;
  own.name = "игрок";
  snapshot.players.push_back(own);
  std::vector<Step> steps{step::Receive{}, step::Welcome{own_player, {}, R"({"format": 1, "name": "объявления"})"},
                          step::Send{vexa_net::ServerMsg{std::move(snapshot)}}};
  for (std::size_t k = 0; k < announcements; ++k) {
    steps.push_back(step::Send{vexa_net::ServerMsg{vexa_net::ServerMsg::Announce{"объявление " + std::to_string(k)}}});
    steps.push_back(step::Pause{10ms});
  }
  return steps;
}

std::size_t inputs(std::span<const Frame> frames) {
  return static_cast<std::size_t>(
      std::ranges::count_if(frames, [](const Frame& frame) { return frame.from_client && frame.kind == "Input"; }));
}

// A pipe of one page whose every byte is taken: a write of one more blocks.
std::array<int, 2> full_pipe() {
  std::array<int, 2> ends{-1, -1};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return ends;
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  // Filled without blocking, then made blocking again: the program's
  // standard error shares these flags.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::array<char, 512> filler{};
  while (write(ends[1], filler.data(), filler.size()) > 0) {
  }
  while (write(ends[1], filler.data(), 1) > 0) {
  }
  fcntl(ends[1], F_SETFL, 0);
  return ends;
}

struct ReaderCase {
  const char* name;
  bool reader_gone;  // the read end closed before the start, else held and never read
};

TEST(StandardErrorProcess, FramesGoOnAndSigtermEndsTheProgramWhenNobodyReadsItsLog) {
  std::string why_not;
  auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  const StandardErrorLimits limits;
  for (const ReaderCase& run : {ReaderCase{"never read", false}, ReaderCase{"reader gone", true}}) {
    SCOPED_TRACE(run.name);
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, announcing_game()}});
    ASSERT_TRUE(server);
    auto ends = full_pipe();
    ASSERT_GE(ends[0], 0);
    if (run.reader_gone) {
      close(ends[0]);
      ends[0] = -1;
    }
    vexa_test::TemporaryHome home("standard-error");
    // Without a sound card the sound library writes its own complaints to
    // standard error, outside the log; the dummy driver leaves them out.
    ClientProcess client(VEXA_CLIENT_BINARY, {},
                         vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address(), "SDL_AUDIODRIVER=dummy"}),
                         ends[1]);
    close(ends[1]);

    EXPECT_TRUE(server->wait_until([](auto frames) { return inputs(frames) >= inputs_of_frames; }, limits.join))
        << "no frames: the program never played";
    EXPECT_TRUE(server->wait_for_kind("Announce", announcements, limits.announcing));
    const std::size_t before = inputs(server->frames());
    EXPECT_TRUE(server->wait_until([&](auto frames) { return inputs(frames) >= before + inputs_of_frames; },
                                   limits.frames))
        << "frames stopped";
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(client.stop(SIGTERM, limits.exit), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::fprintf(stderr, "%s: SIGTERM to exit %lld ms, grace %lld ms\n", run.name,
                 static_cast<long long>(took.count()), static_cast<long long>(vexa_client::termination_grace.count()));
    if (ends[0] >= 0) close(ends[0]);
  }
}

}  // namespace
