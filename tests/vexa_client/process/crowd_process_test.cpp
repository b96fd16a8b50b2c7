// The built program joined to a server whose snapshots hold a crowd: 200,000
// other players (about 8 MB a snapshot) standing around the own one, or 10,000
// objects in view. Frames go on (the nearest few hundred characters and a few
// thousand objects are drawn), and SIGTERM ends the program normally. A crowd
// sent afresh twice a second keeps the program's peak memory bounded.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "client_run.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::Conversation;
using vexa_client::testing::Opening;
using vexa_client::testing::TestGameServer;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_test::ClientProcess;
namespace step = vexa_client::testing::step;

// Generous: the program runs under the sanitizers on the software rasteriser.
struct CrowdLimits {
  std::chrono::milliseconds join = 60s;
  std::chrono::milliseconds frames = 120s;  // until the overlays after the crowd
  std::chrono::milliseconds exit = 20s;
  std::chrono::milliseconds taken = 120s;  // until the fresh crowds are all written to the program
};

constexpr PlayerId own_player{1};

vexa_net::PlayerState player_at(std::uint32_t id, vexa_core::Vec3 position) {
  vexa_net::PlayerState state;
  state.player = PlayerId{id};
  state.character = NetId{0x100000 + id};
  state.state.position = position;
  state.state.grounded = true;
  state.name = "игрок " + std::to_string(id);
  return state;
}

// The own player at the origin and `others` on a grid around it, 2 m apart.
vexa_net::ServerMsg crowd_of_players(std::uint64_t tick, std::uint32_t others) {
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = tick;
  snapshot.players.push_back(player_at(own_player.value, {0.0F, 1.0F, 0.0F}));
  for (std::uint32_t k = 0; k < others; ++k) {
    const float x = static_cast<float>(k % 500) * 2.0F - 500.0F;
    const float z = static_cast<float>(k / 500) * 2.0F - 400.0F;
    snapshot.players.push_back(player_at(2 + k, {x, 1.0F, z}));
  }
  return vexa_net::ServerMsg{std::move(snapshot)};
}

// The own player and `count` boxes on a grid in front of it, 1 m apart.
vexa_net::ServerMsg crowd_of_objects(std::uint64_t tick, std::uint32_t count) {
  vexa_net::ServerMsg::Snapshot snapshot;
  snapshot.tick = tick;
  snapshot.players.push_back(player_at(own_player.value, {0.0F, 1.0F, 0.0F}));
  for (std::uint32_t k = 0; k < count; ++k) {
    vexa_net::ObjectState object;
    object.id = NetId{0x200000 + k};
    object.translation = {static_cast<float>(k % 100) - 50.0F, 0.5F, -5.0F - static_cast<float>(k / 100)};
    snapshot.objects.push_back(object);
  }
  return vexa_net::ServerMsg{std::move(snapshot)};
}

TEST(CrowdProcess, FramesGoOnWithACrowdInTheSnapshotAndSigtermEndsTheProgram) {
  std::string why_not;
  auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  const CrowdLimits limits;
  struct Case {
    const char* name;
    vexa_net::ServerMsg crowd;
  };
  for (const Case& c : {Case{"200,000 players", crowd_of_players(10, 200'000)},
                        Case{"10,000 objects", crowd_of_objects(10, 10'000)}}) {
    auto server = TestGameServer::start_scripted(
        {Conversation{Opening::Accept,
                      {step::Receive{}, step::Welcome{own_player, {}, R"({"format": 1, "name": "толпа"})"},
                       step::Send{c.crowd}}}});
    ASSERT_TRUE(server) << c.name;
    vexa_test::TemporaryHome home("crowd-process");
    ClientProcess client(VEXA_CLIENT_BINARY, {},
                         vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address()}));
    const auto joined = client.wait_for_line(
        [](const std::string& line) { return line.find("в игре «") != std::string::npos; }, limits.join);
    ASSERT_TRUE(joined) << c.name << "\n" << client.output();
    // The crowd follows the welcome at once: four overlays later (two seconds
    // of frames) the program has drawn it for a while.
    std::size_t from = client.line_count();
    for (int overlay = 0; overlay < 4; ++overlay) {
      const auto line = client.wait_for_line(vexa_test::is_overlay, limits.frames, from);
      ASSERT_TRUE(line) << c.name << ": frames stopped\n" << client.output();
      from = client.line_count();
    }
    EXPECT_EQ(client.stop(SIGTERM, limits.exit), 0) << c.name << "\n" << client.output();
  }
}

// One figure of /proc/PID/status in KiB ("VmHWM": the peak resident size).
std::optional<std::size_t> status_kib(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      return std::stoul(line.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

// 200,000 players afresh twice a second for 20 seconds: some 90 MB decoded
// each, so that the forty a count alone keeps would take over 3.5 GB. Kept
// within the byte budget (the two newest at this size), the program's peak
// stays within 2 GB even under the sanitizers, whose quarantine keeps up to
// 256 MB of freed blocks and whose redzones pad every name.
TEST(CrowdProcess, FreshCrowdsTwiceASecondKeepThePeakMemoryBounded) {
  std::string why_not;
  auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  const CrowdLimits limits;
  constexpr int crowds = 40;
  constexpr auto crowd_period = 500ms;
  constexpr std::size_t peak_bound_kib = std::size_t{2} << 20;
  auto server = TestGameServer::start_scripted(
      {Conversation{Opening::Accept, {step::Receive{}, step::Welcome{own_player, {}, R"({"format": 1, "name": "толпа"})"}}}});
  ASSERT_TRUE(server);
  vexa_test::TemporaryHome home("fresh-crowd-process");
  ClientProcess client(VEXA_CLIENT_BINARY, {}, vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address()}));
  ASSERT_TRUE(client.wait_for_line([](const std::string& line) { return line.find("в игре «") != std::string::npos; },
                                   limits.join))
      << client.output();
  const std::optional<std::size_t> joined_kib = status_kib(client.pid(), "VmHWM");
  ASSERT_TRUE(joined_kib.has_value());

  vexa_net::ServerMsg crowd = crowd_of_players(10, 200'000);
  auto next = std::chrono::steady_clock::now();
  for (int k = 0; k < crowds; ++k) {
    std::get<vexa_net::ServerMsg::Snapshot>(crowd.value).tick = 10 + 30 * static_cast<std::uint64_t>(k);
    server->send(crowd);
    next += crowd_period;
    std::this_thread::sleep_until(next);
  }
  // Written whole: the program has read all but the few its socket holds.
  ASSERT_TRUE(server->wait_for_kind("Snapshot", crowds, limits.taken)) << client.output();
  const std::size_t from = client.line_count();
  ASSERT_TRUE(client.wait_for_line(vexa_test::is_overlay, limits.frames, from)) << "frames stopped\n" << client.output();
  const std::optional<std::size_t> peak_kib = status_kib(client.pid(), "VmHWM");
  ASSERT_TRUE(peak_kib.has_value());
  std::printf("fresh crowds: peak %.2f GiB (bound %.2f GiB), %.2f GiB once joined\n", static_cast<double>(*peak_kib) / (1 << 20),
              static_cast<double>(peak_bound_kib) / (1 << 20), static_cast<double>(*joined_kib) / (1 << 20));
  EXPECT_LT(*peak_kib, peak_bound_kib);
  EXPECT_EQ(client.stop(SIGTERM, limits.exit), 0) << client.output();
}

}  // namespace
