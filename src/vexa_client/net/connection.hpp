#pragma once
// The game view's handle of one game-server connection. The WebSocket runs on
// a "vexa-net" thread of its own; this side only takes events and queues
// outgoing messages, and never waits. Dropping the handle closes the queue,
// and the thread closes the WebSocket and ends on its own.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/channel.hpp"
#include "vexa_client/net/connect_options.hpp"
#include "vexa_client/net/net_event.hpp"

namespace vexa_client::net::native {

using Bytes = std::vector<std::uint8_t>;

class Connection {
 public:
  // Starts connecting to a "ws://" or "wss://" address; fails only on a bad
  // `tls_ca`, a refused TLS configuration or a thread that cannot start.
  static std::expected<Connection, std::string> connect(std::string_view address, const ConnectOptions& options);

  // A connection over two queue ends whose other ends a test holds: an
  // in-memory peer that steps the game view deterministically.
  static Connection from_queues(Receiver<NetEvent> events, Sender<Bytes> outgoing);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  ~Connection() = default;

  // The next event, or nothing; after Closed, nothing ever again.
  std::optional<NetEvent> poll();

  // Queues one encoded client message; dropped without a report once the
  // network side has ended.
  void send(Bytes message);

  bool closed() const { return closed_; }

 private:
  Connection(Receiver<NetEvent> events, Sender<Bytes> outgoing)
      : events_(std::move(events)), outgoing_(std::move(outgoing)) {}

  Receiver<NetEvent> events_;
  Sender<Bytes> outgoing_;
  bool closed_ = false;
};

}  // namespace vexa_client::net::native
