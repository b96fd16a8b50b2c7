// The built program started with standard error closed (`vexa-client 2>&-`),
// or with all three standard descriptors closed: the display's connection and
// the game's socket must not take their places, or the log would write into
// them. It joins the test server, plays (sends its hello and an input a tick)
// while the server announces, and SIGTERM ends it by the normal road with
// status 0; its standard descriptors are /dev/null meanwhile, and no log text
// reaches the server or the files in its home.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "announcing_play.hpp"
#include "client_run.hpp"
#include "vexa_client/app/termination.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::Frame;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
using vexa_test::ClientProcess;

constexpr std::size_t announcements = 10;

std::string descriptor_target(pid_t pid, int descriptor) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), error)
      .string();
}

// Words of the program's own records: its first record names the program,
// each announcement is logged with the word «объявление», and every record
// names its module.
bool holds_log_text(std::string_view bytes) {
  return bytes.find("vexa-client") != std::string_view::npos || bytes.find("vexa_client") != std::string_view::npos ||
         bytes.find("объявление: ") != std::string_view::npos;
}

struct ClosedCase {
  const char* name;
  std::vector<int> closed;
};

TEST(ClosedDescriptorsProcess, PlaysAndEndsWithoutItsLogGoingAnywhereItWasNotMeant) {
  std::string why_not;
  auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  // The end must come before the grace, by the loop's own road, not the
  // watch's overdue one.
  const vexa_test::AnnouncingPlayLimits limits;
  for (const ClosedCase& run : {ClosedCase{"standard error closed", {2}},
                                ClosedCase{"all three closed", {0, 1, 2}}}) {
    SCOPED_TRACE(run.name);
    auto server = TestGameServer::start_scripted(
        {Conversation{Opening::Accept, vexa_test::announcing_game("закрытые", announcements, 200ms)}});
    ASSERT_TRUE(server);
    vexa_test::TemporaryHome home("closed-descriptors");
    ClientProcess client(VEXA_CLIENT_BINARY, {},
                         vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address(), "SDL_AUDIODRIVER=dummy"}),
                         std::nullopt, run.closed);

    EXPECT_TRUE(vexa_test::plays(*server, limits)) << "no frames: the program never played";
    for (const int descriptor : run.closed) {
      EXPECT_EQ(descriptor_target(client.pid(), descriptor), "/dev/null") << "descriptor " << descriptor;
    }
    const auto end = vexa_test::announce_then_terminate(*server, client, announcements, limits, run.name);
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(end.took, vexa_client::termination_grace) << "the end waited for the grace";

    // The server got the client's messages only, each whole (log bytes in the
    // stream would break its framing), and then the connection's end.
    std::vector<std::string> kinds;
    for (const Frame& frame : server->frames())
      if (frame.from_client) kinds.push_back(frame.kind);
    EXPECT_FALSE(kinds.empty());
    if (!kinds.empty() && (kinds.back() == "close" || kinds.back() == "ended")) kinds.pop_back();
    for (const std::string& kind : kinds) EXPECT_TRUE(kind == "Hello" || kind == "Input") << kind;
    const auto received = server->received();
    EXPECT_TRUE(!received.empty() && std::holds_alternative<vexa_net::ClientMsg::Hello>(received.front().second.value))
        << "no hello";
    EXPECT_FALSE(holds_log_text(client.output())) << "standard output is not the log's";
    // Nor did the files the program keeps (tokens, settings).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(file), {}};
      EXPECT_FALSE(holds_log_text(bytes)) << entry.path();
    }
  }
}

}  // namespace
