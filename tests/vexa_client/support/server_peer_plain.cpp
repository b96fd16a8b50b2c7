/*
 * Wraps an accepted socket in a peer on a plain TCP stream, starts it and returns it shared.
 */
#include "vexa_client/support/server_peer.hpp"

namespace vexa_client::testing {

std::shared_ptr<ServerPeer> start_plain_peer(TestGameServer::State& state, tcp::socket socket, std::vector<Step> steps) {
  auto peer = std::make_shared<PeerOn<boost::beast::tcp_stream>>(state, std::move(socket), std::move(steps));
  peer->start();
  return peer;
}

}  // namespace vexa_client::testing
