// The built program as a player starts it, against the simulating test game
// server: it joins, walks forward on a held W key given to its window through
// XTest, and the server holds its character where the client predicted it;
// then the server goes away, the client tries to return («переподключение»)
// and after its reconnection schedule plays the built-in game offline.

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <thread>

#include "client_run.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::TestGameServer;
using vexa_core::world::PlayerId;
using vexa_test::ClientProcess;

// Time limits of one run. The program runs under the sanitizers on the
// software rasteriser at a few frames a second, so they are generous.
struct OnlineLimits {
  std::chrono::milliseconds join = 60s;
  std::chrono::milliseconds walk = 3s;  // how long W is held
  std::chrono::milliseconds settle = 20s;    // until the server's character stands still
  std::chrono::milliseconds overlay = 20s;   // until the next overlay record
  // The client tries once at once and after each of 20 waits of 2 s of game
  // time; slow frames stretch that.
  std::chrono::milliseconds offline = 150s;
  std::chrono::milliseconds exit = 20s;
};

float distance(vexa_core::Vec3 a, vexa_core::Vec3 b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The server's position of the player once it has not moved for a second.
std::optional<vexa_core::Vec3> resting_position(const TestGameServer& server, PlayerId player,
                                                std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::optional<vexa_core::Vec3> last = server.player_position(player);
  int still = 0;
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(250ms);
    const auto now = server.player_position(player);
    still = now && last && distance(*now, *last) < 1e-3F ? still + 1 : 0;
    if (still >= 4) return now;
    last = now;
  }
  return std::nullopt;
}

TEST(OnlineProcess, JoinsWalksAsPredictedAndFallsBackOfflineWhenTheServerGoes) {
  std::string why_not;
  auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  const OnlineLimits limits;

  auto server = TestGameServer::start_simulating({});
  ASSERT_TRUE(server);
  vexa_test::TemporaryHome home("online-process");
  ClientProcess client(VEXA_CLIENT_BINARY, {},
                       vexa_test::client_environment(home, {"VEXA_SERVER=" + server->address()}));

  // Joined: the welcome was taken and frames show the network word of a live game.
  const auto joined = client.wait_for_line(
      [](const std::string& line) { return line.find("в игре «") != std::string::npos; }, limits.join);
  ASSERT_TRUE(joined) << client.output();
  const auto online_frame = client.wait_for_line(
      [](const std::string& line) { return vexa_test::is_overlay(line) && line.find("сеть: в игре") != std::string::npos; },
      limits.join);
  ASSERT_TRUE(online_frame) << client.output();
  const PlayerId player{1};
  const auto start = resting_position(*server, player, limits.settle);
  ASSERT_TRUE(start) << "the server never placed the player";

  // Walk: W held in the program's window.
  const auto window = display->find_window(vexa_test::client_window_title);
  ASSERT_TRUE(window) << "no window titled " << vexa_test::client_window_title;
  display->move_pointer(window->x + window->width / 2, window->y + window->height / 2);
  display->key("w", true);
  std::this_thread::sleep_for(limits.walk);
  display->key("w", false);

  const auto rest = resting_position(*server, player, limits.settle);
  ASSERT_TRUE(rest) << "the player never came to rest on the server";
  EXPECT_GT(distance(*start, *rest), 1.0F) << "W moved the player less than a metre on the server";

  // The client's own prediction, from a frame after the server's character stopped.
  const std::size_t after_rest = client.line_count();
  const auto predicted_line = client.wait_for_line(
      [](const std::string& line) { return vexa_test::is_overlay(line); }, limits.overlay, after_rest);
  ASSERT_TRUE(predicted_line) << client.output();
  const auto predicted = vexa_test::read_overlay(*predicted_line);
  ASSERT_TRUE(predicted && predicted->position) << *predicted_line;
  EXPECT_EQ(predicted->network, "в игре");
  // Within what the overlay prints, and a tenth of a metre besides.
  constexpr float tolerance = 0.1F;
  EXPECT_NEAR(predicted->position->x, rest->x, tolerance + predicted->printed_precision.x) << *predicted_line;
  EXPECT_NEAR(predicted->position->y, rest->y, tolerance + predicted->printed_precision.y) << *predicted_line;
  EXPECT_NEAR(predicted->position->z, rest->z, tolerance + predicted->printed_precision.z) << *predicted_line;

  // The server goes away: the client tries to return, then plays offline.
  const std::size_t before_stop = client.line_count();
  server->stop();
  const auto reconnecting = client.wait_for_line(
      [](const std::string& line) {
        return vexa_test::is_overlay(line) && line.find("сеть: переподключение") != std::string::npos;
      },
      limits.overlay, before_stop);
  EXPECT_TRUE(reconnecting) << client.output();
  const auto gave_up = client.wait_for_line(
      [](const std::string& line) { return line.find("Играем без сервера") != std::string::npos; }, limits.offline,
      before_stop);
  ASSERT_TRUE(gave_up) << client.output();
  const auto offline_frame = client.wait_for_line(
      [&](const std::string& line) {
        return vexa_test::is_overlay(line) && line.find("сеть: без сервера") != std::string::npos;
      },
      limits.overlay, before_stop);
  EXPECT_TRUE(offline_frame) << client.output();
  // Twenty-one attempts: one at once, one after each wait.
  std::size_t attempts = 0;
  for (const auto& line : client.lines())
    if (line.find("попытка вернуться") != std::string::npos) ++attempts;
  EXPECT_EQ(attempts, 21u);

  // A closed window ends the program normally.
  EXPECT_EQ(client.stop(SIGTERM, limits.exit), 0) << client.output();
}

}  // namespace
