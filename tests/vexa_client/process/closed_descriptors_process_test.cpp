// The built program started with standard error closed (`vexa-client 2>&-`),
// or with all three standard descriptors closed: the display's connection and
// the game's socket must not take their places, or the log would write into
// them. It joins the test server, plays (sends its hello and an input a tick)
// while the server announces, and SIGTERM ends it by the normal road with
// status 0; its standard descriptors are /dev/null meanwhile, and no log text
// reaches the server or the files in its home.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
struct ClosedDescriptorLimits {
  std::chrono::milliseconds join = 60s;        // until the first inputs arrive
  std::chrono::milliseconds announcing = 30s;  // until the server sent every announcement
  std::chrono::milliseconds frames = 30s;      // until more inputs arrive
  // Waited for the status; the end itself must come before the grace, by
  // the loop's own road, not the watch's overdue one.
  std::chrono::milliseconds exit = vexa_client::termination_grace + 3s;
};

constexpr PlayerId own_player{1};
constexpr std::size_t announcements = 10;
constexpr std::size_t inputs_of_frames = 30;

// A welcome, a snapshot with the own player (so the client plays and sends an
// input every tick), then announcements that the client logs.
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
  std::vector<Step> steps{step::Receive{}, step::Welcome{own_player, {}, R"({"format": 1, "name": "закрытые"})"},
                          step::Send{vexa_net::ServerMsg{std::move(snapshot)}}};
  for (std::size_t k = 0; k < announcements; ++k) {
    steps.push_back(step::Send{vexa_net::ServerMsg{vexa_net::ServerMsg::Announce{"объявление " + std::to_string(k)}}});
    steps.push_back(step::Pause{200ms});
  }
  return steps;
}

std::size_t inputs(std::span<const Frame> frames) {
  return static_cast<std::size_t>(
      std::ranges::count_if(frames, [](const Frame& frame) { return frame.from_client && frame.kind == "Input"; }));
}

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
  const ClosedDescriptorLimits limits;
  for (const ClosedCase& run : {ClosedCase{"standard error closed", {2}},
                                ClosedCase{"all three closed", {0, 1, 2}}}) {
    SCOPED_TRACE(run.name);
    auto server = TestGameServer::start_scripted({Conversation{Opening::Accept, announcing_game()}});
    ASSERT_TRUE(server);
    vexa_test::TemporaryHome home("closed-descriptors");
    ClientProcess client(VEXA_CLIENT_BINARY, {},
                         vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address(), "SDL_AUDIODRIVER=dummy"}),
                         std::nullopt, run.closed);

    EXPECT_TRUE(server->wait_until([](auto frames) { return inputs(frames) >= inputs_of_frames; }, limits.join))
        << "no frames: the program never played";
    for (const int descriptor : run.closed)
      EXPECT_EQ(descriptor_target(client.pid(), descriptor), "/dev/null") << "descriptor " << descriptor;
    EXPECT_TRUE(server->wait_for_kind("Announce", announcements, limits.announcing));
    const std::size_t before = inputs(server->frames());
    EXPECT_TRUE(server->wait_until([&](auto frames) { return inputs(frames) >= before + inputs_of_frames; },
                                   limits.frames))
        << "frames stopped";
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(client.stop(SIGTERM, limits.exit), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::fprintf(stderr, "%s: SIGTERM to exit %lld ms\n", run.name, static_cast<long long>(took.count()));
    EXPECT_LT(took, vexa_client::termination_grace) << "the end waited for the grace";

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
