#pragma once
// The session of one connection over a WebSocket stream: opening under one
// time limit, a read loop turning messages into events (held back while the
// game view is behind, dropping what a newer message makes void), a watch on
// the server's silence, on a server that finished while reading was held and
// on a stream that is failing, and a write pump sending what the game view
// queued. Included only by plain_session.cpp and tls_session.cpp (the
// networking library stays out of shared headers).
//
// Nothing here logs: records made on this thread could outlive the program's
// loggers, and the bytes carried are secrets (tokens) or game state.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <spdlog/fmt/fmt.h>
#include <string>
#include <utility>

#include "vexa_client/net/session_start.hpp"
#include "vexa_client/net/tls_config.hpp"

namespace vexa_client::net::native::session_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// A buffer handed back for reuse is dropped above this capacity, so that one
// big welcome does not stay allocated for the connection's life.
inline constexpr std::size_t max_kept_buffer = 1 << 20;
// Written buffers waiting for the game view to take them again.
inline constexpr std::size_t max_returned_buffers = 32;

// The TCP layer's rate policy, which limits nothing: it notes when bytes were
// last read off the socket. Every byte of any frame is the server's life,
// also those the WebSocket layer takes in without ending a read of ours (an
// empty continuation frame, a ping).
class ReceiveClock {
 public:
  std::chrono::steady_clock::time_point last_read() const { return last_read_; }

 private:
  friend class beast::rate_policy_access;
  std::size_t available_read_bytes() const noexcept { return std::numeric_limits<std::size_t>::max(); }
  std::size_t available_write_bytes() const noexcept { return std::numeric_limits<std::size_t>::max(); }
  void transfer_read_bytes(std::size_t bytes) noexcept {
    if (bytes > 0) last_read_ = std::chrono::steady_clock::now();
  }
  void transfer_write_bytes(std::size_t) noexcept {}
  void on_timer() noexcept {}

  std::chrono::steady_clock::time_point last_read_{};
};

// The TCP stream under both kinds of session.
using TcpStream = beast::basic_stream<tcp, asio::any_io_executor, ReceiveClock>;

template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool secure = !std::is_same_v<Stream, TcpStream>;

  // `keep` is what the stream's arguments need alive (the TLS context).
  template <class... StreamArguments>
  Session(NetworkThreadStart& start, Wake& wake, Target target, asio::io_context& io, std::shared_ptr<void> keep,
          StreamArguments&... arguments)
      : start_(start), wake_(wake), target_(std::move(target)), resolver_(io), deadline_(io), watch_(io),
        keep_(std::move(keep)), ws_(io, arguments...) {}

  ~Session() { wake_.on_wake = nullptr; }

  // Opening: resolve, connect, TLS handshake, upgrade, all under one limit.
  void start() {
    wake_.on_wake = [this] { woken(); };
    // A handle dropped before the thread listened to its queue sent no
    // wake-up; there is nobody to connect for.
    if (!start_.outgoing.sender_alive()) return;
    deadline_.expires_after(start_.limits.opening);
    deadline_.async_wait([self = this->shared_from_this()](error_code error) {
      if (error || !self->opening_) return;
      self->timed_out_ = true;
      self->abort_opening();
    });
    resolver_.async_resolve(target_.host, target_.port,
                            [self = this->shared_from_this()](error_code error, tcp::resolver::results_type found) {
                              self->connect(error, found);
                            });
  }

 private:
  NetworkThreadStart& start_;
  Wake& wake_;
  Target target_;
  tcp::resolver resolver_;
  // The opening's limit, then that of the server's close; while reading is
  // held back, an endless wait that keeps the session and its thread alive.
  asio::steady_timer deadline_;
  // While open: the server's silence, a server that finished while reading
  // was held, and a stream failed by a broken frame (see `watch`).
  asio::steady_timer watch_;
  // When reading last started again (opening, the end of a hold): silence
  // counts from this or the last byte read, whichever is later.
  std::chrono::steady_clock::time_point reading_since_;
  std::shared_ptr<void> keep_;    // outlives the stream
  websocket::stream<Stream> ws_;
  beast::flat_buffer incoming_;
  bool opening_ = true;
  bool timed_out_ = false;
  bool abandoned_ = false;  // the handle went away while opening
  bool over_ = false;       // the last event is sent (or none is due)
  bool close_received_ = false;  // the server's close frame arrived
  bool reading_held_ = false;    // the game view is behind: no read until it catches up
  bool server_finished_ = false;  // the server closed or reset while reading was held
  bool failing_seen_ = false;    // the watch found the stream failing on a broken frame
  // Texts dropped ahead of the end past what is kept there, for the last event to tell.
  std::uint64_t dropped_texts_ = 0;
  // The write pump: the message being written, one taken ahead to learn
  // whether a burst is under way, and whether the socket holds it back.
  Bytes writing_bytes_;
  std::optional<Bytes> ahead_;
  bool writing_ = false;
  bool corked_ = false;

  auto& socket_layer() { return beast::get_lowest_layer(ws_); }
  bool stopped() const { return timed_out_ || abandoned_; }

  void abort_opening() {
    resolver_.cancel();
    socket_layer().close();
  }

  void connect(error_code error, const tcp::resolver::results_type& found) {
    if (error || stopped()) return opened(error);
    socket_layer().async_connect(found, [self = this->shared_from_this()](error_code failed, const tcp::endpoint&) {
      self->secure_channel(failed);
    });
  }

  void secure_channel(error_code error) {
    if (!error && !stopped()) socket_layer().socket().set_option(tcp::no_delay(true), error);
    if (error || stopped()) return opened(error);
    if constexpr (secure) {
      if (!bind_tls_to_host(ws_.next_layer().native_handle(), target_.host)) {
        return opened(asio::error::invalid_argument);
      }
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client,
                                       [self = this->shared_from_this()](error_code failed) { self->upgrade(failed); });
    } else {
      upgrade(error);
    }
  }

  void upgrade(error_code error) {
    if (error || stopped()) return opened(error);
    ws_.read_message_max(start_.limits.max_message);
    ws_.auto_fragment(false);
    ws_.binary(true);
    ws_.async_handshake(target_.host_header, target_.path,
                        [self = this->shared_from_this()](error_code failed) { self->opened(failed); });
  }

  void opened(error_code error) {
    opening_ = false;
    deadline_.cancel();
    if (abandoned_) return shut();
    if (timed_out_) {
      report(fmt::format("сервер {} не ответил вовремя", start_.address));
      return shut();
    }
    if (error) {
      report(fmt::format("не удалось подключиться к {}: {}", start_.address, describe(error)));
      return shut();
    }
    if (!start_.events.push(Connected{})) return shut();
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) close_frame_arrived();
    });
    // The stream's own timer would cut the socket under a close handshake it
    // started after a broken frame, and its error would hide that frame's:
    // the watch below keeps every limit of an open connection instead.
    websocket::stream_base::timeout none;
    none.handshake_timeout = websocket::stream_base::none();
    none.idle_timeout = websocket::stream_base::none();
    none.keep_alive_pings = false;  // no bytes of our own on the wire
    ws_.set_option(none);
    reading_since_ = std::chrono::steady_clock::now();
    watch();
    read_next();
    pump();
  }

  std::chrono::steady_clock::time_point silence_since() const {
    return std::max(reading_since_, beast::get_lowest_layer(ws_).rate_policy().last_read());
  }

  // Looks again within the close limit, and when the silence would reach the
  // idle limit.
  //
  // Silence is not counted while reading is held back: a live server then
  // waits for us, and its silence says nothing. What ends a connection still
  // ends it meanwhile: each look asks the kernel whether the server has
  // closed or reset its side, and if so reading resumes whatever the backlog
  // (everything the server will ever send is then in our socket's buffer,
  // and only what is kept ahead of the end stays queued, see `deliver`).
  // A server that vanishes without a word is found by the idle limit once
  // reading resumes, which the game view brings about within a few frames:
  // it takes what is queued at its own pace, never none.
  void watch() {
    const auto now = std::chrono::steady_clock::now();
    const auto silence_ends = silence_since() + start_.limits.idle;
    watch_.expires_at(std::min(now + start_.limits.close, std::max(silence_ends, now)));
    watch_.async_wait([self = this->shared_from_this()](error_code error) {
      if (!error) self->watched();
    });
  }

  void watched() {
    if (over_ || close_received_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!ws_.is_open()) {
      // The stream failed on a broken frame and waits in its close handshake
      // for a server that may never answer. Shutting our receiving side ends
      // that wait as the end of the stream, so the read reports the frame's
      // error; should even that not end it by the next look (a write stuck on
      // a server that reads nothing), the handshake has outlasted its limit.
      if (failing_seen_) return finish(fmt::format("ошибка соединения: {}", describe(beast::error::timeout)));
      error_code ignored;
      failing_seen_ = true;
      socket_layer().socket().shutdown(tcp::socket::shutdown_receive, ignored);
      return watch();
    }
    if (reading_held_) {
      if (server_has_finished()) {
        server_finished_ = true;
        resume_reading();
      }
      return watch();
    }
    if (now - silence_since() >= start_.limits.idle) {
      return finish(fmt::format("ошибка соединения: {}", describe(beast::error::timeout)));
    }
    watch();
  }

  // Whether the kernel has the server's FIN or reset: it sends nothing more.
  // A socket the kernel says nothing of counts as finished: the read then
  // reports what is wrong with it.
  bool server_has_finished() {
#ifdef TCP_INFO
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket_layer().socket().native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return true;
    return info.tcpi_state == TCP_CLOSE_WAIT || info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
  }

  // The stream answers the server's close and then waits for it to shut the
  // TCP connection; a server that never does is cut off after the close limit.
  void close_frame_arrived() {
    close_received_ = true;
    deadline_.expires_after(start_.limits.close);
    deadline_.async_wait([self = this->shared_from_this()](error_code error) {
      if (!error) self->socket_layer().close();
    });
  }

  // The outgoing queue changed (a message to write, or the handle is gone),
  // or the game view took enough of what waited for it.
  void woken() {
    if (!opening_) {
      if (reading_held_ && !over_ && !behind(2)) resume_reading();
      return pump();
    }
    if (!start_.outgoing.sender_alive()) {
      abandoned_ = true;
      abort_opening();
    }
  }

  void resume_reading() {
    reading_held_ = false;
    reading_since_ = std::chrono::steady_clock::now();
    deadline_.cancel();
    read_next();
  }

  // Reads a piece of a message at a time.
  void read_next() {
    ws_.async_read_some(incoming_, 0, [self = this->shared_from_this()](error_code error, std::size_t) {
      self->on_read(error);
    });
  }

  void on_read(error_code error) {
    if (over_) return;
    // Once the close frame is in, answering it may still fail on a socket the
    // server already shut: the server closed all the same.
    if (close_received_ || error == websocket::error::closed || error == asio::error::eof) {
      return finish("сервер закрыл соединение");
    }
    if (error) return finish(fmt::format("ошибка соединения: {}", describe(error)));
    if (!ws_.is_message_done()) return read_next();
    if (ws_.got_binary() && !deliver()) return shut();  // text messages are ignored
    incoming_.consume(incoming_.size());
    if (incoming_.capacity() > max_kept_buffer) incoming_.shrink_to_fit();
    if (!server_finished_ && behind(1)) return hold_reading();
    read_next();
  }

  // Queues the message just read; false when the handle is gone. A welcome
  // drops what it makes void. Once the server has finished, its end is
  // certain: what would be void ahead of it is dropped whenever the queue has
  // grown past twice what is kept there (see `keep_for_end`), so that reading
  // the rest costs little memory and time.
  bool deliver() {
    Bytes bytes = reusable_buffer();
    const auto data = incoming_.cdata();
    const auto* first = static_cast<const std::uint8_t*>(data.data());
    bytes.assign(first, first + data.size());
    // Counted before it is queued: the game view takes it off once taken.
    start_.undelivered->bytes.fetch_add(undelivered_size(bytes));
    start_.undelivered->messages.fetch_add(1);
    const MessageRole role = judged(bytes);
    Data message{std::move(bytes), role};
    if (role == MessageRole::starts_over) {
      return start_.events.push_dropping_if(std::move(message), [this](NetEvent& queued) {
        auto* earlier = std::get_if<Data>(&queued);
        if (earlier == nullptr || !void_world(*earlier)) return false;
        forget(queued);
        return true;
      });
    }
    const ConnectionLimits& limits = start_.limits;
    if (server_finished_ &&
        (start_.undelivered->messages.load() > 2 * (limits.kept_at_end + limits.kept_texts_at_end) ||
         start_.undelivered->bytes.load() > limits.max_undelivered)) {
      keep_for_end();
    }
    return start_.events.push(std::move(message));
  }

  // What the message is to the ones around it; a welcome only once it decodes.
  MessageRole judged(const Bytes& bytes) const {
    const MessageJudge& judge = start_.limits.judge;
    if (judge.by_kind == nullptr || judge.decodes == nullptr) return MessageRole::kept;
    const MessageRole role = judge.by_kind(bytes);
    if (role == MessageRole::starts_over && !judge.decodes(bytes)) return MessageRole::kept;
    return role;
  }

  // Whether a queued message is void behind newer world state: world state
  // is, once the decoder takes it; bytes it refuses are kept from then on, for
  // the view to report.
  bool void_world(Data& queued) const {
    if (queued.role == MessageRole::starts_over) return true;
    if (queued.role != MessageRole::world) return false;
    if (start_.limits.judge.decodes(queued.bytes)) return true;
    queued.role = MessageRole::kept;
    return false;
  }

  // Drops what is queued but what is kept ahead of the end (see
  // ConnectionLimits::kept_at_end): the newest world state, and the newest
  // texts in order within their bounds; the older texts are counted.
  void keep_for_end() {
    const ConnectionLimits& limits = start_.limits;
    std::size_t world = 0;
    std::size_t texts = 0;
    std::size_t text_bytes = 0;
    bool texts_full = false;
    start_.events.drop_newest_first_if([&](NetEvent& queued) {
      auto* data = std::get_if<Data>(&queued);
      if (data == nullptr) return false;
      if (data->role != MessageRole::kept) {
        if (world < limits.kept_at_end) {
          ++world;
          return false;
        }
        if (void_world(*data)) {
          forget(queued);
          return true;
        }
      }
      // The newest text is kept whatever its size; once one is dropped, so
      // are all before it.
      texts_full = texts_full || (texts > 0 && (texts >= limits.kept_texts_at_end ||
                                                text_bytes + data->bytes.size() > limits.kept_text_bytes_at_end));
      if (texts_full) {
        ++dropped_texts_;
        forget(queued);
        return true;
      }
      ++texts;
      text_bytes += data->bytes.size();
      return false;
    });
  }

  // Takes a message dropped before the game view took it off what it has yet to take.
  void forget(const NetEvent& dropped) {
    if (const auto* data = std::get_if<Data>(&dropped)) {
      start_.undelivered->bytes.fetch_sub(undelivered_size(data->bytes));
      start_.undelivered->messages.fetch_sub(1);
    }
  }

  // Whether what the game view has yet to take is above 1/`part` of either limit.
  bool behind(std::size_t part) const {
    return start_.undelivered->bytes.load() > start_.limits.max_undelivered / part ||
           start_.undelivered->messages.load() > start_.limits.max_undelivered_messages / part;
  }

  // The game view is behind by more than the limit: nothing more is read (the
  // server's writes then wait on TCP) until it has taken half of it and
  // wakes this thread.
  void hold_reading() {
    reading_held_ = true;
    deadline_.expires_at(asio::steady_timer::time_point::max());
    deadline_.async_wait([self = this->shared_from_this()](error_code) {});
  }

  Bytes reusable_buffer() {
    while (auto spare = start_.spare.try_pop()) {
      if (spare->capacity() <= max_kept_buffer) return std::move(*spare);
    }
    return {};
  }

  // Writes the next queued message. A burst (a second message already
  // waiting) is held back by the socket until the queue is empty, then leaves
  // in one flush. With the queue empty and the handle gone, closes.
  void pump() {
    if (over_ || writing_) return;
    std::optional<Bytes> message = ahead_ ? std::exchange(ahead_, std::nullopt) : start_.outgoing.try_pop();
    error_code error;
    if (!message) {
      if (corked_) {
        corked_ = false;
        hold_back(false, error);
        if (error) return finish(fmt::format("ошибка отправки: {}", describe(error)));
      }
      if (!start_.outgoing.sender_alive()) close_quietly();
      return;
    }
    if (!corked_) {
      ahead_ = start_.outgoing.try_pop();
      if (ahead_) {
        corked_ = true;
        hold_back(true, error);
        if (error) return finish(fmt::format("ошибка отправки: {}", describe(error)));
      }
    }
    writing_bytes_ = std::move(*message);
    writing_ = true;
    ws_.async_write(asio::buffer(writing_bytes_), [self = this->shared_from_this()](error_code failed, std::size_t) {
      self->on_written(failed);
    });
  }

  void on_written(error_code error) {
    writing_ = false;
    if (over_) return;
    // A stream that a read found broken aborts the writes waiting on it; that
    // read reports why.
    if (error == asio::error::operation_aborted && !reading_held_) return;
    if (error) return finish(fmt::format("ошибка отправки: {}", describe(error)));
    if (writing_bytes_.capacity() <= max_kept_buffer && start_.written.size() < max_returned_buffers) {
      writing_bytes_.clear();
      start_.written.push(std::move(writing_bytes_));
    }
    writing_bytes_ = Bytes{};
    pump();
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
  // comes of it, and no event. Cutting the socket at the limit ends the close
  // handshake and the pending read alike.
  void close_quietly() {
    over_ = true;
    deadline_.expires_after(start_.limits.close);
    deadline_.async_wait([self = this->shared_from_this()](error_code error) {
      if (!error) self->socket_layer().close();
    });
    ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](error_code) { self->shut(); });
  }

  // The last event waits behind no more than what is kept ahead of the end
  // (a server's last words, its last moments): the game view leaves this
  // connection at once, and the rest of a backlog it had not taken is void.
  void report(std::string reason) {
    keep_for_end();
    start_.events.push(Closed{std::move(reason), dropped_texts_});
  }

  void finish(std::string reason) {
    over_ = true;
    report(std::move(reason));
    shut();
  }

  void shut() {
    over_ = true;
    deadline_.cancel();
    watch_.cancel();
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

}  // namespace vexa_client::net::native::session_detail
