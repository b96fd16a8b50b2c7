#pragma once
// A scripted test game server with one client connection already started to
// it: the set-up most connection tests open with.
//
//   auto link = open_link({Conversation{Opening::Accept, {step::Echo{}}}});
//   ASSERT_TRUE(link);
//   auto& [server, connection] = *link;

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexa_client/net/connection.hpp"
#include "vexa_client/support/test_game_server.hpp"

namespace vexa_client::testing {

struct ScriptedLink {
  std::unique_ptr<TestGameServer> server;
  net::native::Connection connection;
};

// How the client reaches the server; the defaults make a plain connection to
// 127.0.0.1 with the connection's own limits.
struct LinkOptions {
  ServerOptions server;
  net::ConnectOptions connect;
  net::native::ConnectionLimits limits;
  std::string host = "127.0.0.1";  // the host name in the address, for TLS name checks
};

// Nothing, with the failure recorded, when the server or the connection
// cannot start.
inline std::optional<ScriptedLink> open_link(std::vector<Conversation> conversations, LinkOptions options = {}) {
  auto server = TestGameServer::start_scripted(std::move(conversations), std::move(options.server));
  if (!server) {
    ADD_FAILURE() << "the test server did not start";
    return std::nullopt;
  }
  auto connection =
      net::native::Connection::connect(server->address_with_host(options.host), options.connect, options.limits);
  if (!connection) {
    ADD_FAILURE() << connection.error();
    return std::nullopt;
  }
  return ScriptedLink{std::move(server), std::move(*connection)};
}

}  // namespace vexa_client::testing
