/*
 * Wraps an accepted socket in a peer on a TLS stream that uses the server's SSL context, then
 * starts it and returns it shared; state.tls must be set before this is called.
 */
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "vexa_client/support/server_peer.hpp"

namespace vexa_client::testing {

std::shared_ptr<ServerPeer> start_tls_peer(TestGameServer::State& state, tcp::socket socket, std::vector<Step> steps) {
  using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
  auto peer = std::make_shared<PeerOn<Stream>>(state, std::move(socket), std::move(steps), *state.tls);
  peer->start();
  return peer;
}

}  // namespace vexa_client::testing
