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

#include <array>
#include <cstdio>

#include "announcing_play.hpp"
#include "client_run.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
using vexa_test::ClientProcess;

constexpr std::size_t announcements = 300;  // 3 s at 100 a second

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
  // The end may come through the watch's overdue road at the grace; the
  // limit's slack past it is for the machine's scheduling only.
  const vexa_test::AnnouncingPlayLimits limits;
  for (const ReaderCase& run : {ReaderCase{"never read", false}, ReaderCase{"reader gone", true}}) {
    SCOPED_TRACE(run.name);
    auto server = TestGameServer::start_scripted(
        {Conversation{Opening::Accept, vexa_test::announcing_game("объявления", announcements, 10ms)}});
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

    EXPECT_TRUE(vexa_test::plays(*server, limits)) << "no frames: the program never played";
    EXPECT_EQ(vexa_test::announce_then_terminate(*server, client, announcements, limits, run.name).status, 0);
    if (ends[0] >= 0) close(ends[0]);
  }
}

}  // namespace
