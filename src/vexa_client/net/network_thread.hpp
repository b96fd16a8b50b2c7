#pragma once
// The "vexa-net" thread of one game-server connection: what it is given and
// how it is started. The thread owns everything it is handed and ends on its
// own; nobody joins it.

#include <expected>
#include <memory>
#include <string>

#include "vexa_client/channel.hpp"
#include "vexa_client/net/connection.hpp"
#include "vexa_client/net/net_event.hpp"
#include "vexa_client/net/tls_config.hpp"

namespace vexa_client::net::native {

struct NetworkThreadStart {
  std::string address;
  TlsContext tls;  // null for an unencrypted address
  ConnectionLimits limits;
  Receiver<Bytes> outgoing;  // whole client messages to write
  Sender<NetEvent> events;   // what the handle polls
  Sender<Bytes> written;     // written buffers handed back for reuse
  Receiver<Bytes> spare;     // handled Data buffers to read into again
  std::shared_ptr<Undelivered> undelivered;  // what the game view has yet to take
};

// Starts the thread; the error text is the operating system's.
std::expected<void, std::string> start_network_thread(NetworkThreadStart start);

}  // namespace vexa_client::net::native
