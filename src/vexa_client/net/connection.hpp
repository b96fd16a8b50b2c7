#pragma once
// The game view's handle of one game-server connection. The WebSocket runs on
// a "vexa-net" thread of its own; this side only takes events and queues
// outgoing messages, and never waits. Dropping the handle closes the queue,
// and the thread closes the WebSocket and ends on its own.

#include <chrono>
#include <cstddef>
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

// The time limits and the message cap of one connection; tests shorten them.
struct ConnectionLimits {
  // The whole opening: TCP connection, TLS handshake and WebSocket upgrade.
  std::chrono::milliseconds opening{10'000};
  // Closing the WebSocket after the handle was dropped.
  std::chrono::milliseconds close{1'000};
  // The largest incoming message. A welcome carries a whole game file, so the
  // cap is generous; the codec's own bounds refuse hostile element counts, and
  // this only stops a peer from making the client buffer without end.
  std::size_t max_message = 64 * 1024 * 1024;
};

class Connection {
 public:
  // Starts connecting to a "ws://" or "wss://" address; fails only on a bad
  // `tls_ca`, a refused TLS configuration or a thread that cannot start.
  static std::expected<Connection, std::string> connect(std::string_view address, const ConnectOptions& options);
  static std::expected<Connection, std::string> connect(std::string_view address, const ConnectOptions& options,
                                                        const ConnectionLimits& limits);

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

  // An empty byte string to encode the next message into: one the network
  // thread has written and handed back, so a steady sender stops allocating.
  Bytes take_buffer();
  // Hands the bytes of a handled Data event back for the network thread to
  // read into again; dropped when it is gone.
  void recycle(Bytes bytes);

  bool closed() const { return closed_; }

 private:
  Connection(Receiver<NetEvent> events, Sender<Bytes> outgoing)
      : events_(std::move(events)), outgoing_(std::move(outgoing)) {}

  Receiver<NetEvent> events_;
  Sender<Bytes> outgoing_;
  bool closed_ = false;
  // Buffer return paths; empty for a connection made from queues.
  Receiver<Bytes> written_;   // sent buffers coming back from the network thread
  Sender<Bytes> spare_;       // handled Data buffers going to the network thread
};

}  // namespace vexa_client::net::native
