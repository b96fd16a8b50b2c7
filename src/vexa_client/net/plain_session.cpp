// The session over an unencrypted WebSocket ("ws://").

#include "vexa_client/net/session.hpp"

namespace vexa_client::net::native {

void start_plain_session(NetworkThreadStart& start, Wake& wake, Target target, boost::asio::io_context& io) {
  using session_detail::Session;
  std::make_shared<Session<session_detail::TcpStream>>(start, wake, std::move(target), io, nullptr)->start();
}

}  // namespace vexa_client::net::native
