/*
 * Checks how start_mode chooses the start menu, a direct server or a hub game from four
 * environment variables, with one table case for each combination and one case for a server value
 * that is not valid text. The cases show that only a requested game or a ticket leaves the menu. A
 * blank hub means a direct start at the default server, and the hub and server values are used
 * untrimmed.
 */
#include "vexa_client/app/startup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vexa_client/support/environment_guard.hpp"

namespace vexa_client {
namespace {

struct StartCase {
  const char* what;
  std::optional<std::string> server, play, ticket, hub;
  StartMode expected;
};

// Turns a StartMode into text that EXPECT_EQ can compare and print; any mode that is neither the
// menu nor a hub is read as a server through std::get.
std::string describe(const StartMode& mode) {
  if (std::holds_alternative<StartWithMenu>(mode)) return "menu";
  if (const auto* hub = std::get_if<StartViaHub>(&mode)) return "hub '" + hub->hub + "' game '" + hub->game + "'";
  return "server '" + std::get<StartAtServer>(mode).address + "'";
}

TEST(StartMode, FollowsTheEnvironment) {
  const std::vector<StartCase> cases = {
      {"nothing set", {}, {}, {}, {}, StartWithMenu{}},
      {"all blank", "  ", "\t", " ", {}, StartWithMenu{}},
      {"hub alone does not skip the menu", {}, {}, {}, "https://hub.test", StartWithMenu{}},
      {"a server", "ws://10.0.0.1:1", {}, {}, {}, StartAtServer{"ws://10.0.0.1:1"}},
      {"only a ticket: the default server", {}, {}, "tk", {}, StartAtServer{"ws://127.0.0.1:7777"}},
      {"blank server kept once a game is asked for", " ", "arena", {}, {}, StartAtServer{" "}},
      {"blank hub: direct", {}, "arena", {}, " ", StartAtServer{"ws://127.0.0.1:7777"}},
      {"hub with a game", {}, "arena", {}, "https://hub.test/", StartViaHub{"https://hub.test/", "arena"}},
      {"hub through a ticket asks for the default game", "ws://x", {}, "tk", "https://hub.test",
       StartViaHub{"https://hub.test", "collect"}},
      {"hub value used untrimmed", {}, "arena", {}, " https://hub.test ", StartViaHub{" https://hub.test ", "arena"}},
  };
  for (const auto& c : cases) {
    // A fresh guard for each case sets all four variables, with an empty optional wherever a
    // variable should be absent.
    testing::EnvironmentGuard environment;
    environment.set("VEXA_SERVER", c.server);
    environment.set("VEXA_PLAY", c.play);
    environment.set("VEXA_TICKET", c.ticket);
    environment.set("VEXA_HUB", c.hub);
    EXPECT_EQ(describe(start_mode()), describe(c.expected)) << c.what;
  }
}

// A server value holding a byte that is not valid UTF-8 is treated as unset: with a ticket the
// default server is used, and without one the menu.
TEST(StartMode, NonUnicodeServerCountsAsUnset) {
  testing::EnvironmentGuard environment;
  environment.set("VEXA_SERVER", "ws://\xff");
  environment.set("VEXA_PLAY", {});
  environment.unset("VEXA_HUB");
  environment.set("VEXA_TICKET", "tk");
  EXPECT_EQ(describe(start_mode()), "server 'ws://127.0.0.1:7777'");
  environment.unset("VEXA_TICKET");
  EXPECT_EQ(describe(start_mode()), "menu");
}

}  // namespace
}  // namespace vexa_client
