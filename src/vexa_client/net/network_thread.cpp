// The network thread of one game-server connection: a private single-threaded
// io_context running one session, which opens the WebSocket (TCP, TLS for
// secure addresses, upgrade) under one time limit, then reads messages into
// events while a write pump sends what the game view queued. The pump sleeps
// on a timer that the outgoing queue's wake-up cancels.
//
// Nothing here logs: records made on this thread could outlive the program's
// loggers, and the bytes carried are secrets (tokens) or game state.

#include "vexa_client/net/network_thread.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <spdlog/fmt/fmt.h>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace vexa_client::net::native {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// A buffer handed back for reuse is dropped above this capacity, so that one
// big welcome does not stay allocated for the connection's life.
constexpr std::size_t max_kept_buffer = 1 << 20;
// Written buffers waiting for the game view to take them again.
constexpr std::size_t max_returned_buffers = 8;

// Where an address points, taken apart.
struct Target {
  std::string host;         // name or address, without brackets
  std::string host_header;  // as the upgrade request names it
  std::string port;
  std::string path;  // path and query, at least "/"
  bool secure = false;
};

std::expected<Target, std::string> parse_address(std::string_view address) {
  auto url = boost::urls::parse_uri(address);
  if (!url) return std::unexpected("неверный адрес (" + url.error().message() + ")");
  Target target;
  target.secure = address.starts_with("wss://");
  if (!target.secure && url->scheme() != "ws") return std::unexpected(std::string("адрес не начинается с ws:// или wss://"));
  if (url->host_type() == boost::urls::host_type::ipv6) {
    target.host = url->host_ipv6_address().to_string();
  } else {
    target.host = url->host_address();
  }
  if (target.host.empty()) return std::unexpected(std::string("в адресе нет сервера"));
  target.host_header = url->encoded_host_and_port();
  target.port = url->has_port() ? std::string(url->port()) : (target.secure ? "443" : "80");
  target.path = url->encoded_path().empty() ? "/" : std::string(url->encoded_path());
  if (url->has_query()) target.path += "?" + std::string(url->encoded_query());
  return target;
}

// Room for the one wake-up that can be in flight (see Wake), so that waking
// the writer from the game view's thread allocates nothing.
struct WakeSlot {
  alignas(std::max_align_t) unsigned char bytes[256];
  bool used = false;
};

template <class T>
struct WakeAllocator {
  using value_type = T;
  WakeSlot* slot;
  explicit WakeAllocator(WakeSlot* into) : slot(into) {}
  template <class U>
  WakeAllocator(const WakeAllocator<U>& other) : slot(other.slot) {}  // NOLINT: rebinding must be implicit
  T* allocate(std::size_t count) {
    if (!slot->used && count * sizeof(T) <= sizeof(slot->bytes)) {
      slot->used = true;
      return reinterpret_cast<T*>(slot->bytes);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t) {
    if (reinterpret_cast<unsigned char*>(memory) == slot->bytes) {
      slot->used = false;
      return;
    }
    ::operator delete(memory);
  }
  template <class U>
  friend bool operator==(const WakeAllocator& a, const WakeAllocator<U>& b) {
    return a.slot == b.slot;
  }
};

// The wake-up from the outgoing queue. At most one is posted at a time
// (`posted`); the io_context frees its memory before running it, so the slot
// is free again by the time `posted` clears. Lives longer than the io_context.
struct Wake {
  std::atomic<bool> posted{false};
  WakeSlot slot;
  std::function<void()> on_wake;  // set and called on the network thread only
};

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool secure = !std::is_same_v<Stream, beast::tcp_stream>;

  template <class... StreamArguments>
  Session(NetworkThreadStart& start, Wake& wake, Target target, asio::io_context& io, StreamArguments&... arguments)
      : start_(start), wake_(wake), target_(std::move(target)), resolver_(io), deadline_(io), idle_(io),
        ws_(io, arguments...) {}

  ~Session() { wake_.on_wake = nullptr; }

  asio::awaitable<void> run() {
    auto self = this->shared_from_this();
    wake_.on_wake = [this] { woken(); };
    if (!co_await open()) {
      shut();
      co_return;
    }
    asio::co_spawn(ws_.get_executor(), write_pump(self), asio::detached);
    co_await read_loop();
  }

 private:
  NetworkThreadStart& start_;
  Wake& wake_;
  Target target_;
  tcp::resolver resolver_;
  asio::steady_timer deadline_;  // the opening's time limit
  asio::steady_timer idle_;      // the write pump sleeps on it
  websocket::stream<Stream> ws_;
  bool opening_ = true;
  bool timed_out_ = false;
  bool abandoned_ = false;  // the handle went away while opening
  bool over_ = false;       // the last event is sent (or none is due)

  auto& socket_layer() { return beast::get_lowest_layer(ws_); }

  // Opens TCP, TLS and the WebSocket within the time limit; true once open
  // and Connected delivered.
  asio::awaitable<bool> open() {
    deadline_.expires_after(start_.limits.opening);
    deadline_.async_wait([this, self = this->shared_from_this()](error_code error) {
      if (error || !opening_) return;
      timed_out_ = true;
      abort_opening();
    });
    auto with = [](error_code& error) { return asio::redirect_error(asio::use_awaitable, error); };
    error_code error;
    auto endpoints = co_await resolver_.async_resolve(target_.host, target_.port, with(error));
    if (!error && !stopped()) co_await socket_layer().async_connect(endpoints, with(error));
    if (!error && !stopped()) socket_layer().socket().set_option(tcp::no_delay(true), error);
    if constexpr (secure) {
      if (!error && !stopped()) {
        if (!bind_tls_to_host(ws_.next_layer().native_handle(), target_.host)) {
          error = asio::error::invalid_argument;
        } else {
          co_await ws_.next_layer().async_handshake(asio::ssl::stream_base::client, with(error));
        }
      }
    }
    if (!error && !stopped()) {
      ws_.read_message_max(start_.limits.max_message);
      ws_.auto_fragment(false);
      ws_.binary(true);
      co_await ws_.async_handshake(target_.host_header, target_.path, with(error));
    }
    opening_ = false;
    deadline_.cancel();
    if (abandoned_) co_return false;
    if (timed_out_) {
      report(fmt::format("сервер {} не ответил вовремя", start_.address));
      co_return false;
    }
    if (error) {
      report(fmt::format("не удалось подключиться к {}: {}", start_.address, describe(error)));
      co_return false;
    }
    if (!start_.events.push(Connected{})) co_return false;
    co_return true;
  }

  bool stopped() const { return timed_out_ || abandoned_; }

  void abort_opening() {
    resolver_.cancel();
    socket_layer().close();
  }

  // The outgoing queue changed: a message to write, or the handle is gone.
  void woken() {
    if (opening_) {
      if (!start_.outgoing.sender_alive()) {
        abandoned_ = true;
        abort_opening();
      }
      return;
    }
    idle_.cancel();
  }

  asio::awaitable<void> read_loop() {
    beast::flat_buffer buffer;
    for (;;) {
      error_code error;
      const std::size_t size = co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
      if (over_) co_return;
      if (error == websocket::error::closed || error == asio::error::eof) {
        finish("сервер закрыл соединение");
        co_return;
      }
      if (error) {
        finish(fmt::format("ошибка соединения: {}", describe(error)));
        co_return;
      }
      if (ws_.got_binary()) {
        Bytes bytes = reusable_buffer();
        const auto data = buffer.cdata();
        const auto* first = static_cast<const std::uint8_t*>(data.data());
        bytes.assign(first, first + data.size());
        if (!start_.events.push(Data{std::move(bytes)})) {
          over_ = true;
          shut();
          co_return;
        }
      }
      buffer.consume(size);  // text messages are ignored
      if (buffer.capacity() > max_kept_buffer) buffer.shrink_to_fit();
    }
  }

  Bytes reusable_buffer() {
    while (auto spare = start_.spare.try_pop()) {
      if (spare->capacity() <= max_kept_buffer) return std::move(*spare);
    }
    return {};
  }

  // Writes every queued message, then sleeps until woken; a burst of several
  // is held back by the socket and leaves in one flush.
  // `self` keeps the session alive from the moment the pump is made.
  asio::awaitable<void> write_pump([[maybe_unused]] std::shared_ptr<Session> self) {
    while (!over_) {
      std::optional<Bytes> message = start_.outgoing.try_pop();
      if (!message) {
        if (!start_.outgoing.sender_alive()) {
          co_await close_quietly();
          co_return;
        }
        idle_.expires_at(asio::steady_timer::time_point::max());
        error_code ignored;
        co_await idle_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        continue;
      }
      std::optional<Bytes> next = start_.outgoing.try_pop();
      const bool burst = next.has_value();
      error_code error;
      if (burst) hold_back(true, error);
      if (!error) co_await write(*message, error);
      while (!error && next) {
        co_await write(*next, error);
        if (!error) next = start_.outgoing.try_pop();
      }
      if (burst && !error) hold_back(false, error);
      if (error) {
        if (!over_) finish(fmt::format("ошибка отправки: {}", describe(error)));
        co_return;
      }
    }
  }

  asio::awaitable<void> write(Bytes& message, error_code& error) {
    co_await ws_.async_write(asio::buffer(message), asio::redirect_error(asio::use_awaitable, error));
    if (error || message.capacity() > max_kept_buffer || start_.written.size() >= max_returned_buffers) co_return;
    message.clear();
    start_.written.push(std::move(message));
  }

  // Corks the socket for a burst; uncorking sends what it holds (the flush).
  void hold_back(bool hold, error_code& error) {
#ifdef TCP_CORK
    const int value = hold ? 1 : 0;
    if (::setsockopt(socket_layer().socket().native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value) != 0) {
      error = error_code(errno, boost::system::system_category());
    }
#else
    (void)hold;
    (void)error;
#endif
  }

  // The handle was dropped: a close frame within the close limit, whatever
  // comes of it, and no event. The limit cuts the socket, which ends the close
  // handshake and the pending read alike.
  asio::awaitable<void> close_quietly() {
    over_ = true;
    deadline_.expires_after(start_.limits.close);
    deadline_.async_wait([this, self = this->shared_from_this()](error_code error) {
      if (!error) socket_layer().close();
    });
    error_code ignored;
    co_await ws_.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ignored));
    deadline_.cancel();
    shut();
  }

  void report(std::string reason) { start_.events.push(Closed{std::move(reason)}); }

  void finish(std::string reason) {
    over_ = true;
    report(std::move(reason));
    shut();
  }

  void shut() {
    over_ = true;
    idle_.cancel();
    socket_layer().close();
  }

  // The error's text; a refused certificate also says why it was refused.
  std::string describe(const error_code& error) {
    std::string text = error.message();
    if constexpr (secure) {
      if (error.category() == asio::error::get_ssl_category()) {
        const long verdict = SSL_get_verify_result(ws_.next_layer().native_handle());
        if (verdict != X509_V_OK) text += fmt::format(" ({})", X509_verify_cert_error_string(verdict));
      }
    }
    return text;
  }
};

void run_network_thread(NetworkThreadStart start) {
  pthread_setname_np(pthread_self(), "vexa-net");
  Wake wake;  // outlives the io_context, which may still hold a posted wake-up
  std::optional<asio::io_context> io;
  try {
    io.emplace(1);
  } catch (const std::exception& failure) {
    start.events.push(Closed{fmt::format("сетевой поток не запустился: {}", failure.what())});
    return;
  }
  // Called under the queue's lock, from the game view's thread.
  start.outgoing.set_notify([&wake, &io] {
    if (wake.posted.exchange(true)) return;
    asio::post(*io, asio::bind_allocator(WakeAllocator<void>(&wake.slot), [&wake] {
                 wake.posted.store(false);
                 if (wake.on_wake) wake.on_wake();
               }));
  });
  auto target = parse_address(start.address);
  if (!target) {
    start.events.push(Closed{fmt::format("не удалось подключиться к {}: {}", start.address, target.error())});
  } else if (target->secure) {
    asio::ssl::context tls(start.tls.release());
    using Stream = beast::ssl_stream<beast::tcp_stream>;
    auto session = std::make_shared<Session<Stream>>(start, wake, std::move(*target), *io, tls);
    asio::co_spawn(*io, session->run(), asio::detached);
    io->run();
  } else {
    auto session = std::make_shared<Session<beast::tcp_stream>>(start, wake, std::move(*target), *io);
    asio::co_spawn(*io, session->run(), asio::detached);
    io->run();
  }
  start.outgoing.close();  // no wake-up is posted after this
  start.events.close();
  start.written.close();
  start.spare.close();
}

}  // namespace

std::expected<void, std::string> start_network_thread(NetworkThreadStart start) {
  try {
    std::thread(run_network_thread, std::move(start)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(failure.code().message());
  }
  return {};
}

}  // namespace vexa_client::net::native
