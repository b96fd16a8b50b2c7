// The session over WebSocket inside TLS ("wss://"); the TLS context made by
// Connection::connect lives as long as the io_context runs.

#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "vexa_client/net/session.hpp"

namespace vexa_client::net::native {

void start_tls_session(NetworkThreadStart& start, Wake& wake, Target target, boost::asio::io_context& io) {
  using session_detail::Session;
  using Stream = boost::beast::ssl_stream<session_detail::TcpStream>;
  auto context = std::make_shared<boost::asio::ssl::context>(start.tls.release());
  std::make_shared<Session<Stream>>(start, wake, std::move(target), io, context, *context)->start();
}

}  // namespace vexa_client::net::native
