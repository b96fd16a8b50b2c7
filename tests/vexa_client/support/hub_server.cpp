/*
 * Implements TestHub as a loopback HTTP or HTTPS server running on one io_context thread with Asio
 * coroutines. The constructor binds an ephemeral port and spawns accept_loop. Each accepted socket
 * gets its own connection coroutine, which does the TLS handshake if one is needed; serve then
 * reads a single request, logs it, picks the scripted reply, writes it as raw bytes, and the
 * sending side is shut down. Routes and the request log are shared with the test thread under
 * State::mutex. The destructor posts the shutdown onto the io thread and joins it.
 */
#include "vexa_client/support/hub_server.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vexa_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Awaited operations return their error as the first tuple element instead of throwing inside the
// coroutine.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // ASCII case folding; the cast to unsigned char keeps std::tolower away from negative values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

// A linear scan in arrival order, so with repeated headers the earliest one wins.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return std::nullopt;
}

struct TestHub::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;
  std::mutex mutex;
  // Replies are keyed by the exact (method, target) pair, so "/a?x=1" and "/a" are separate
  // routes.
  std::map<std::pair<std::string, std::string>, std::deque<HubReply>> routes;
  std::vector<RecordedRequest> log;
  std::thread thread;
  bool secure = false;

  // The queue is popped only while more than one reply remains, so the last reply repeats: [503,
  // 200] answers 503, then 200 on every later request. An unknown or empty route gets a bare 404.
  HubReply next_reply(const std::string& method, const std::string& target) {
    std::lock_guard lock(mutex);
    auto found = routes.find({method, target});
    if (found == routes.end() || found->second.empty()) return HubReply{404, "", {}, {}, {}, false, {}};
    HubReply reply = found->second.front();
    if (found->second.size() > 1) found->second.pop_front();
    return reply;
  }

  template <class Stream>
  asio::awaitable<void> serve(Stream& stream) {
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    // Only one request is read per connection; on a read error the connection is dropped and
    // nothing is logged.
    auto [read_error, bytes] = co_await http::async_read(stream, buffer, parser, tuple_awaitable);
    if (read_error) co_return;
    const auto& message = parser.get();
    RecordedRequest record;
    record.method = std::string(message.method_string());
    record.target = std::string(message.target());
    for (const auto& field : message) {
      record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    record.body = message.body();
    record.at = std::chrono::steady_clock::now();
    {
      // The request is logged before any delay or reply, so a test polling requests() sees it even
      // when the reply stalls or never comes.
      std::lock_guard lock(mutex);
      log.push_back(record);
    }
    const HubReply reply = next_reply(record.method, record.target);
    // One timer serves both the delay before the status and the pause in the middle of the body.
    asio::steady_timer timer(io);
    if (reply.delay_before_status.count() > 0) {
      timer.expires_after(reply.delay_before_status);
      co_await timer.async_wait(tuple_awaitable);
    }
    // Returns after any delay without writing; connection then shuts down the sending side, so the
    // client sees an empty close.
    if (reply.close_without_answer) co_return;
    if (!reply.endless_after.empty()) {
      co_await asio::async_write(stream, asio::buffer(reply.endless_after), tuple_awaitable);
      // Writes 64 KiB of 'a' at a time until a write fails, i.e. until the client stops the
      // connection.
      const std::string more(64 << 10, 'a');
      while (true) {
        auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(more), tuple_awaitable);
        if (write_error) co_return;
      }
    }
    // The head is built by hand, so any status number can be sent; obsolete_reason supplies the
    // usual reason phrase for it.
    const auto reason = http::obsolete_reason(static_cast<http::status>(reply.status));
    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, std::string_view(reason.data(), reason.size()));
    bool has_length = false;
    for (const auto& [name, value] : reply.headers) {
      head += fmt::format("{}: {}\r\n", name, value);
      // A scripted Content-Length is sent exactly as given, even if it disagrees with the body,
      // and no second one is added.
      has_length = has_length || same_name(name, "content-length");
    }
    if (!has_length) head += fmt::format("Content-Length: {}\r\n", reply.body.size());
    head += "Connection: close\r\n\r\n";
    // With a mid-body delay, a 10-byte body sends bytes 0–4 together with the head, then pauses,
    // then sends bytes 5–9.
    const std::size_t half = reply.delay_mid_body.count() > 0 ? reply.body.size() / 2 : reply.body.size();
    head += reply.body.substr(0, half);
    co_await asio::async_write(stream, asio::buffer(head), tuple_awaitable);
    if (half < reply.body.size()) {
      timer.expires_after(reply.delay_mid_body);
      co_await timer.async_wait(tuple_awaitable);
      co_await asio::async_write(stream, asio::buffer(reply.body.data() + half, reply.body.size() - half),
                                 tuple_awaitable);
    }
  }

  asio::awaitable<void> connection(tcp::socket socket) {
    if (!secure) {
      beast::tcp_stream stream(std::move(socket));
      co_await serve(stream);
      boost::system::error_code ignored;
      // Shutting down only the sending side gives the client end of file after the reply.
      stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
      co_return;
    }
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
    auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server, tuple_awaitable);
    // A failed handshake ends the connection without logging a request.
    if (handshake_error) co_return;
    co_await serve(stream);
    boost::system::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  asio::awaitable<void> accept_loop() {
    while (true) {
      auto [error, socket] = co_await acceptor.async_accept(tuple_awaitable);
      if (error) co_return;
      // Detached, so each connection runs on its own and the loop goes straight back to accepting.
      asio::co_spawn(io, connection(std::move(socket)), asio::detached);
    }
  }
};

TestHub::TestHub(std::optional<vexa_client::testing::TestPki> certificates) : state_(std::make_shared<State>()) {
  auto& state = *state_;
  if (certificates) {
    state.secure = true;
    // Only the server's certificate and key are loaded; the hub does not ask clients for
    // certificates.
    state.tls.emplace(asio::ssl::context::tls_server);
    state.tls->use_certificate_chain(asio::buffer(certificates->server.certificate_pem));
    state.tls->use_private_key(asio::buffer(certificates->server.key_pem), asio::ssl::context::pem);
  }
  // Port 0 lets the system choose a free port, which port() reads back from the acceptor.
  const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  state.acceptor.open(loopback.protocol());
  state.acceptor.set_option(tcp::acceptor::reuse_address(true));
  state.acceptor.bind(loopback);
  state.acceptor.listen();
  // The accept loop is queued before the thread starts, so io.run has work and does not return at
  // once.
  asio::co_spawn(state.io, state.accept_loop(), asio::detached);
  state.thread = std::thread([&state] { state.io.run(); });
}

TestHub::~TestHub() {
  // Closing and stopping run on the io thread, where the io objects live; stop abandons
  // connections that are still running.
  asio::post(state_->io, [state = state_.get()] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    state->io.stop();
  });
  state_->thread.join();
}

std::uint16_t TestHub::port() const { return state_->acceptor.local_endpoint().port(); }

std::string TestHub::base() const {
  return fmt::format("{}://127.0.0.1:{}", state_->secure ? "https" : "http", port());
}

void TestHub::script(std::string method, std::string target, std::vector<HubReply> replies) {
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier queue for the route.
  state_->routes[{std::move(method), std::move(target)}] = std::deque<HubReply>(replies.begin(), replies.end());
}

std::vector<RecordedRequest> TestHub::requests() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy, so the caller can inspect it without holding the lock while the hub keeps
  // logging.
  return state_->log;
}

std::size_t TestHub::count(std::string_view target) const {
  std::lock_guard lock(state_->mutex);
  std::size_t n = 0;
  for (const auto& request : state_->log) n += request.target == target ? 1 : 0;
  return n;
}

std::string listing_json(std::string_view slug, std::optional<int> protocol) {
  // The braces are doubled for fmt. Slug "x" with protocol 2 gives {"slug":"x","title":"Игра
  // x","description":"d","players":3,"max":16,"protocol":2}. The slug is inserted verbatim,
  // without JSON escaping.
  std::string text = fmt::format(R"({{"slug":"{}","title":"Игра {}","description":"d","players":3,"max":16)", slug, slug);
  if (protocol) text += fmt::format(R"(,"protocol":{})", *protocol);
  return text + "}";
}

}  // namespace vexa_test
