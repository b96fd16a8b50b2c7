#include "vexa_client/net/connection.hpp"

#include <utility>
#include <variant>

#include "vexa_client/net/network_thread.hpp"
#include "vexa_client/net/tls_config.hpp"

namespace vexa_client::net::native {
namespace {

// Handed-back Data buffers above this capacity are freed instead of reused.
constexpr std::size_t max_recycled_capacity = 1 << 20;
// Outgoing messages and their buffers ready before the first frame, enough for
// the network thread to fall several frames behind (at most five inputs a
// frame) before the game view has to allocate.
constexpr std::size_t queued_messages = 64;
constexpr std::size_t ready_buffers = 32;
constexpr std::size_t ready_buffer_bytes = 64;

}  // namespace

std::expected<Connection, std::string> Connection::connect(std::string_view address, const ConnectOptions& options) {
  return connect(address, options, ConnectionLimits{});
}

std::expected<Connection, std::string> Connection::connect(std::string_view address, const ConnectOptions& options,
                                                           const ConnectionLimits& limits) {
  // Only a secure address looks at the extra roots; a plain one never parses them.
  TlsContext tls;
  if (address.starts_with("wss://")) {
    auto made = make_tls_context(options.tls_ca);
    if (!made) return std::unexpected(std::move(made.error()));
    tls = std::move(*made);
  }
  auto [outgoing_sender, outgoing_receiver] = make_channel<Bytes>(queued_messages);
  auto [event_sender, event_receiver] = make_channel<NetEvent>(queued_messages);
  auto [written_sender, written_receiver] = make_channel<Bytes>(queued_messages);
  auto [spare_sender, spare_receiver] = make_channel<Bytes>(queued_messages);
  for (std::size_t i = 0; i < ready_buffers; ++i) {
    Bytes buffer;
    buffer.reserve(ready_buffer_bytes);
    written_sender.push(std::move(buffer));
  }
  auto undelivered = std::make_shared<Undelivered>();
  auto started = start_network_thread(NetworkThreadStart{std::string(address), std::move(tls), limits,
                                                         std::move(outgoing_receiver), std::move(event_sender),
                                                         std::move(written_sender), std::move(spare_receiver),
                                                         undelivered});
  if (!started) return std::unexpected("сетевой поток не запустился: " + started.error());
  Connection connection(std::move(event_receiver), std::move(outgoing_sender));
  connection.written_ = std::move(written_receiver);
  connection.spare_ = std::move(spare_sender);
  connection.undelivered_ = std::move(undelivered);
  connection.limits_ = limits;
  return connection;
}

Connection Connection::from_queues(Receiver<NetEvent> events, Sender<Bytes> outgoing) {
  return Connection(std::move(events), std::move(outgoing));
}

std::optional<NetEvent> Connection::poll() {
  if (closed_) return std::nullopt;
  std::optional<NetEvent> event = next_ ? std::exchange(next_, std::nullopt) : take();
  if (event && std::holds_alternative<Closed>(*event)) closed_ = true;
  return event;
}

const NetEvent* Connection::peek() {
  if (closed_) return nullptr;
  if (!next_) next_ = take();
  return next_ ? &*next_ : nullptr;
}

std::optional<NetEvent> Connection::take() {
  if (auto event = events_.try_pop()) {
    if (const auto* data = std::get_if<Data>(&*event); data && undelivered_) {
      // The network thread holds its reads back above either limit; the take
      // that brings both down to half wakes it.
      const std::size_t size = undelivered_size(data->bytes);
      const std::size_t bytes_before = undelivered_->bytes.fetch_sub(size);
      const std::size_t messages_before = undelivered_->messages.fetch_sub(1);
      const std::size_t bytes_resume = limits_.max_undelivered / 2;
      const std::size_t messages_resume = limits_.max_undelivered_messages / 2;
      const bool was_held = bytes_before > bytes_resume || messages_before > messages_resume;
      if (was_held && bytes_before - size <= bytes_resume && messages_before - 1 <= messages_resume) {
        outgoing_.wake_receiver();
      }
    }
    return event;
  }
  // Checked in one step, so an event pushed just before the thread ended is
  // still taken by the next poll instead of being lost.
  if (!events_.finished()) return std::nullopt;
  return NetEvent{Closed{"сетевой поток завершился"}};
}

void Connection::send(Bytes message) { outgoing_.push(std::move(message)); }

Bytes Connection::take_buffer() {
  if (auto buffer = written_.try_pop()) return std::move(*buffer);
  return {};
}

void Connection::recycle(Bytes bytes) {
  if (bytes.capacity() > max_recycled_capacity) return;
  bytes.clear();
  spare_.push(std::move(bytes));
}

}  // namespace vexa_client::net::native
