#pragma once
// The game view's handle of one game-server connection. The WebSocket runs on
// a "vexa-net" thread of its own; this side only takes events and queues
// outgoing messages, and never waits. Dropping the handle closes the queue,
// and the thread closes the WebSocket and ends on its own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/channel.hpp"
#include "vexa_client/net/connect_options.hpp"
#include "vexa_client/net/net_event.hpp"

namespace vexa_client::net::native {

using Bytes = std::vector<std::uint8_t>;

// The game view's protocol, asked by the network thread about received
// messages so that it can drop what a newer message makes void. Both set or
// neither: without them every message is a text (nothing is void).
struct MessageJudge {
  // What a message is by its leading kind alone: cheap, asked of every
  // message on arrival. `starts_over` here is a welcome by its kind, which
  // only `decodes` confirms.
  MessageRole (*by_kind)(std::span<const std::uint8_t> message) = nullptr;
  // Whether the decoder takes the message: asked of a welcome on arrival and
  // of world state before it is dropped as void, so that bytes that do not
  // decode void nothing and are never void themselves (the view reports them).
  bool (*decodes)(std::span<const std::uint8_t> message) = nullptr;
};

// The time limits and the memory caps of one connection; tests shorten them.
struct ConnectionLimits {
  // The whole opening: TCP connection, TLS handshake and WebSocket upgrade.
  std::chrono::milliseconds opening{10'000};
  // A close handshake: ours after the handle was dropped, the server's after
  // its close frame (a server that never shuts its side is cut off). Also how
  // often an open connection is looked at while nothing is read.
  std::chrono::milliseconds close{1'000};
  // Nothing at all received from an open connection for this long (no byte
  // of any frame, pings and empty continuation frames included): it is lost.
  // A server sends a snapshot every tick once it has welcomed the player, so
  // only a dead or hung one stays silent this long. Not counted while reading
  // is held back for the game view (the server then waits for us); a server
  // that closes or resets meanwhile is seen all the same (see session.hpp).
  std::chrono::milliseconds idle{10'000};
  // The largest incoming message. A welcome carries a whole game file, so the
  // cap is generous; the codec's own bounds refuse hostile element counts, and
  // this only stops a peer from making the client buffer without end.
  std::size_t max_message = 64 * 1024 * 1024;
  // Received bytes the game view has not taken yet. Above this the network
  // thread reads no more (the server's writes wait on TCP) until the game
  // view has taken half, so a flooding server cannot fill the memory: room
  // for a largest welcome and as much again behind it.
  std::size_t max_undelivered = 2 * max_message;
  // The same held back by the count of untaken messages, so that millions of
  // tiny ones cannot queue either. The game view handles what is queued
  // within a time share of each frame, thousands of cheap messages a frame,
  // so this is room for several frames of those: enough that the view never
  // waits on the hold, small enough in memory (a few MB of slots).
  std::size_t max_undelivered_messages = 1 << 16;
  // What is left ahead of the connection's end of what the view has not
  // taken, so that the end reaches the view within a frame or two however
  // far behind it is (also from the moment the server is known to have
  // finished sending). Of the world's state, only the newest `kept_at_end`
  // messages, its last moments: one is void behind that many newer ones,
  // since the view leaves this world as soon as it takes the end. Of the
  // texts meant for the player (and bytes that do not decode, which the view
  // reports), the newest in order, at most `kept_texts_at_end` of them and
  // `kept_text_bytes_at_end` bytes (the newest whatever its size): a
  // server's last words are a few lines, and the log and the screen hold
  // only so many, while a server that sends millions of lines before its end
  // must neither fill the memory nor hold the end back. The older texts are
  // dropped and counted for the log.
  std::size_t kept_at_end = 16;
  std::size_t kept_texts_at_end = 256;
  std::size_t kept_text_bytes_at_end = 4 * 1024 * 1024;
  // What makes a message void: a welcome that decodes voids the world state
  // before it (see MessageJudge).
  MessageJudge judge;
};

// What was received and not yet taken by the game view, shared by both sides.
struct Undelivered {
  std::atomic<std::size_t> bytes{0};
  std::atomic<std::size_t> messages{0};
};

// What one queued message holds: its bytes' storage and its queue slot.
inline std::size_t undelivered_size(const Bytes& bytes) { return bytes.capacity() + sizeof(std::optional<NetEvent>); }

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
  // The event the next `poll` returns, left in place; null when there is none.
  const NetEvent* peek();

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

  // The next event from the channel, the end when the thread is gone, or nothing.
  std::optional<NetEvent> take();

  Receiver<NetEvent> events_;
  Sender<Bytes> outgoing_;
  std::optional<NetEvent> next_;  // taken by `peek`, not yet handed out
  bool closed_ = false;
  // Shared with the network thread; null for a connection made from queues.
  std::shared_ptr<Undelivered> undelivered_;
  ConnectionLimits limits_;
  // Buffer return paths; empty for a connection made from queues.
  Receiver<Bytes> written_;   // sent buffers coming back from the network thread
  Sender<Bytes> spare_;       // handled Data buffers going to the network thread
};

}  // namespace vexa_client::net::native
