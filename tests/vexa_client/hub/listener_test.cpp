// The sign-in's loopback listener as browsers and stray local clients meet it:
// requests that arrive in pieces, hostile targets, and connections that never
// speak while the real callback waits behind them.

#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexa_client/hub/callback_request.hpp"
#include "vexa_client/hub/listener.hpp"
#include "vexa_client/support/browser_standin.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexa_test::call_listener;
using vexa_test::callback_failure_page;
using vexa_test::callback_not_found;
using vexa_test::callback_reply;
using vexa_test::callback_success_page;

constexpr std::string_view good_callback = "GET /callback?code=the-code&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n";

struct TargetCase {
  const char* name;
  std::string line;
  std::optional<std::string> code;  // taken: the success page
  bool found = true;                // false: the 404
};

TargetCase taken(const char* name, std::string target, std::string code) {
  return {name, "GET " + target + " HTTP/1.1", std::move(code)};
}
TargetCase refused(const char* name, std::string target) { return {name, "GET " + target + " HTTP/1.1", std::nullopt}; }
TargetCase not_found(const char* name, std::string line) { return {name, std::move(line), std::nullopt, false}; }

// Expected state "s1" throughout.
TEST(CallbackRequest, AnswersEachTargetShape) {
  const std::vector<TargetCase> cases = {
      taken("good callback", "/callback?code=c&state=s1", "c"),
      taken("state first", "/callback?state=s1&code=c", "c"),
      refused("wrong state", "/callback?code=c&state=s2"),
      refused("state a prefix of the expected", "/callback?code=c&state=s"),
      refused("expected state a prefix of it", "/callback?code=c&state=s1x"),
      refused("no code", "/callback?state=s1"),
      refused("no state", "/callback?code=c"),
      refused("empty query before a fragment", "/callback?#"),
      refused("empty pair before a fragment", "/callback?&#"),
      refused("fragment alone", "/callback#"),
      refused("query inside the fragment", "/callback#?code=c&state=s1"),
      taken("fragment after the query", "/callback?code=c&state=s1#x", "c"),
      refused("bare question mark", "/callback?"),
      refused("no query", "/callback"),
      refused("empty name and value", "/callback?="),
      refused("names without values", "/callback?a&&b"),
      taken("empty pairs skipped", "/callback?&code=c&&state=s1&", "c"),
      taken("name without '=' carries no value", "/callback?code&code=c&state=s1", "c"),
      taken("value split at the first '='", "/callback?code=c=d&state=s1", "c=d"),
      taken("empty code", "/callback?code=&state=s1", ""),
      taken("percent escapes and plus", "/callback?code=a+b%21%2b&state=s%31", "a b!+"),
      taken("escaped name", "/callback?c%6Fde=c&%73tate=s1", "c"),
      taken("escaped NUL kept", "/callback?code=%00&state=s1", std::string(1, '\0')),
      refused("escaped NUL in the state", "/callback?code=c&state=s1%00"),
      taken("first code and first state count", "/callback?code=first&state=s1&code=second&state=s2", "first"),
      refused("first state wrong", "/callback?state=s2&code=c&state=s1"),
      {"any method", "POST /callback?code=c&state=s1 HTTP/1.1", "c"},
      not_found("lone percent", "GET /callback?code=%&state=s1 HTTP/1.1"),
      not_found("percent before a non-hex digit", "GET /callback?code=%G1&state=s1 HTTP/1.1"),
      not_found("escape cut short", "GET /callback?code=c&state=s1%3 HTTP/1.1"),
      not_found("bad escape in the fragment", "GET /callback?code=c&state=s1#% HTTP/1.1"),
      not_found("control byte", "GET /callback?code=\x01&state=s1 HTTP/1.1"),
      not_found("byte past ASCII", "GET /callback?code=\xc3\xa9&state=s1 HTTP/1.1"),
      not_found("escaped byte past ASCII in the code", "GET /callback?code=a%FF&state=s1 HTTP/1.1"),
      not_found("escaped UTF-8 in the code", "GET /callback?code=%C3%A9&state=s1 HTTP/1.1"),
      taken("a later code is ignored, escape and all", "/callback?code=c&state=s1&code=%80", "c"),
      refused("escaped byte past ASCII in the state", "/callback?code=c&state=s1%FF"),
      not_found("other path", "GET /favicon.ico HTTP/1.1"),
      not_found("longer path", "GET /callbacks?code=c&state=s1 HTTP/1.1"),
      not_found("path below", "GET /callback/?code=c&state=s1 HTTP/1.1"),
      not_found("escaped path", "GET /%63allback?code=c&state=s1 HTTP/1.1"),
      not_found("fragment only", "GET # HTTP/1.1"),
      not_found("absolute form", "GET http://127.0.0.1/callback?code=c&state=s1 HTTP/1.1"),
      not_found("one word", "GET"),
      not_found("empty line", ""),
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto answer = answer_callback_request(row.line, "s1");
    EXPECT_EQ(answer.code, row.code);
    if (!row.found) {
      EXPECT_EQ(answer.bytes, callback_not_found);
    } else {
      EXPECT_EQ(answer.bytes, callback_reply(row.code ? callback_success_page : callback_failure_page));
    }
  }
}

struct LineCase {
  const char* name;
  std::vector<std::string> reads;
  bool peer_closes;
  RequestLineReader::Status status;
  std::string line;
};

TEST(CallbackRequest, GathersTheRequestLine) {
  using Status = RequestLineReader::Status;
  const std::string longest(request_line_limit - 1, 'a');
  const std::vector<LineCase> cases = {
      {"one read", {"GET /x HTTP/1.1\r\nHost: y\r\n\r\n"}, false, Status::complete, "GET /x HTTP/1.1\r"},
      {"byte by byte", {"G", "E", "T", " ", "/", "\r", "\n"}, false, Status::complete, "GET /\r"},
      {"bare LF", {"GET /x\nHost: y\n"}, false, Status::complete, "GET /x"},
      {"no line end yet", {"GET /x HTTP/1.1\r"}, false, Status::reading, ""},
      {"peer closes before a line end", {"GET /x"}, true, Status::complete, "GET /x"},
      {"peer closes at once", {}, true, Status::complete, ""},
      {"later reads ignored", {"GET /x\n", "GET /y\n"}, false, Status::complete, "GET /x"},
      {"longest line", {longest, "\n"}, false, Status::complete, longest},
      {"one byte too long", {longest + "a", "\n"}, false, Status::too_long, ""},
      {"too long without a line end", {longest.substr(0, 5000), longest.substr(5000) + "aa"}, true, Status::too_long,
       ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    RequestLineReader reader;
    for (const auto& read : row.reads) reader.feed(read);
    if (row.peer_closes) reader.finish();
    EXPECT_EQ(reader.status(), row.status);
    if (row.status == Status::complete) {
      EXPECT_EQ(reader.line(), row.line);
    }
  }
}

// Connections from a local client that connects and then says nothing.
class IdleClients {
 public:
  void open(std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
      sockets_.emplace_back(io_).connect({boost::asio::ip::address_v4::loopback(), port});
    }
  }
  std::list<boost::asio::ip::tcp::socket>& sockets() { return sockets_; }

 private:
  boost::asio::io_context io_;
  std::list<boost::asio::ip::tcp::socket> sockets_;
};

// Blocks until the listener closes `socket`; true when it sent nothing first.
bool closed_without_answer(boost::asio::ip::tcp::socket& socket) {
  std::string got;
  boost::system::error_code ec;
  boost::asio::read(socket, boost::asio::dynamic_buffer(got), ec);
  return got.empty() && (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset);
}

struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string reply;  // what the first connection gets back
};

// Each case is one connection whose request arrives as separate writes 50 ms
// apart; a good callback then ends the wait when the case itself did not.
TEST(Listener, ReadsTheRequestLineAcrossWrites) {
  const std::string long_line = "GET /callback?code=c&state=s1&pad=" + std::string(9000, 'a');
  const std::vector<PiecesCase> cases = {
      {"callback split in its query", {"GET /callback?code=the-code&sta", "te=s1 HTTP/1.1\r\n\r\n"},
       callback_reply(callback_success_page)},
      {"one byte first", {"G", "ET /callback?code=the-code&state=s1 HTTP/1.1\r\n\r\n"},
       callback_reply(callback_success_page)},
      {"line end split from its CR", {"GET /callback?code=the-code&state=s1 HTTP/1.1\r", "\nHost: x\r\n\r\n"},
       callback_reply(callback_success_page)},
      {"bare LF ends the line", {"GET /callback?code=the-code&state=s1 HTTP/1.1\n", "Host: x\n\n"},
       callback_reply(callback_success_page)},
      {"wrong state in two pieces", {"GET /callback?code=x&state=s", "2 HTTP/1.1\r\n\r\n"},
       callback_reply(callback_failure_page)},
      {"empty query before a fragment", {"GET /callback?# HTTP/1.1\r\n\r\n"}, callback_reply(callback_failure_page)},
      {"empty pair before a fragment", {"GET /callback?&# HTTP/1.1\r\n\r\n"}, callback_reply(callback_failure_page)},
      {"line past 8 KiB", {long_line.substr(0, 5000), long_line.substr(5000) + "\r\n\r\n"},
       std::string(callback_not_found)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto listener = Listener::bind();
    ASSERT_TRUE(listener) << listener.error();
    const auto port = listener->port();
    auto waiting = std::async(std::launch::async,
                              [&] { return wait_for_code(*listener, "s1", CallbackWaits{10'000ms, 2'000ms}); });
    EXPECT_EQ(call_listener(port, row.pieces, 50ms), row.reply);
    if (row.reply != callback_reply(callback_success_page)) {
      EXPECT_EQ(call_listener(port, good_callback), callback_reply(callback_success_page));
    }
    const auto code = waiting.get();
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, "the-code");
  }
}

TEST(Listener, IdleConnectionsDoNotDelayTheCallback) {
  auto listener = Listener::bind();
  ASSERT_TRUE(listener) << listener.error();
  const auto port = listener->port();
  IdleClients idle;
  idle.open(port, 3);
  const auto start = Clock::now();
  auto waiting =
      std::async(std::launch::async, [&] { return wait_for_code(*listener, "s1", CallbackWaits{30'000ms, 5'000ms}); });
  EXPECT_EQ(call_listener(port, good_callback), callback_reply(callback_success_page));
  const auto code = waiting.get();
  // Served one at a time, the three idle connections would hold the callback
  // back for three times the per-connection limit.
  EXPECT_LT(Clock::now() - start, 2'500ms);
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, "the-code");
  // The wait is over, so the idle connections were closed with it.
  for (auto& socket : idle.sockets()) EXPECT_TRUE(closed_without_answer(socket));
  EXPECT_LT(Clock::now() - start, 2'500ms);
}

// A local client that holds connections to the listener, each silent or
// sending a byte of a request line now and then but never its end, and opens
// each again as soon as the listener closes it. Slots connect one after the
// other, so the listener accepts them in slot order.
class HoldingClient {
 public:
  HoldingClient(std::uint16_t port, std::size_t slots, std::chrono::milliseconds trickle_every)
      : port_(port), trickle_every_(trickle_every) {
    boost::asio::co_spawn(io_, open_all(slots), boost::asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HoldingClient() {
    io_.stop();
    thread_.join();
  }
  HoldingClient(const HoldingClient&) = delete;
  HoldingClient& operator=(const HoldingClient&) = delete;

  std::size_t reopened() const { return reopened_.load(); }
  // The slot whose connection the listener closed first, once one was closed.
  std::optional<std::size_t> first_closed() const {
    const auto slot = first_closed_.load();
    return slot == no_slot ? std::nullopt : std::optional<std::size_t>(slot);
  }

 private:
  using Socket = boost::asio::ip::tcp::socket;
  static constexpr std::size_t no_slot = ~std::size_t{0};

  boost::asio::awaitable<void> open_all(std::size_t slots) {
    for (std::size_t slot = 0; slot < slots; ++slot) {
      auto socket = co_await connect();
      boost::asio::co_spawn(io_, hold(slot, std::move(socket)), boost::asio::detached);
    }
  }

  boost::asio::awaitable<std::shared_ptr<Socket>> connect() {
    auto socket = std::make_shared<Socket>(io_);
    co_await socket->async_connect({boost::asio::ip::address_v4::loopback(), port_}, boost::asio::use_awaitable);
    co_return socket;
  }

  // Odd slots trickle; every slot waits for the listener to close it, then reopens.
  boost::asio::awaitable<void> hold(std::size_t slot, std::shared_ptr<Socket> socket) {
    for (;;) {
      if (slot % 2 == 1) boost::asio::co_spawn(io_, trickle(socket), boost::asio::detached);
      char byte = 0;
      // Ends when the listener closes the connection: it never answers a line without its end.
      co_await socket->async_read_some(boost::asio::buffer(&byte, 1), boost::asio::as_tuple(boost::asio::use_awaitable));
      boost::system::error_code ignored;
      socket->close(ignored);
      auto expected = no_slot;
      first_closed_.compare_exchange_strong(expected, slot);
      ++reopened_;
      socket = co_await connect();
    }
  }

  boost::asio::awaitable<void> trickle(std::shared_ptr<Socket> socket) {
    boost::asio::steady_timer pause(io_);
    while (socket->is_open()) {
      pause.expires_after(trickle_every_);
      co_await pause.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
      if (!socket->is_open()) break;
      const char byte = 'G';
      auto [error, written] = co_await boost::asio::async_write(*socket, boost::asio::buffer(&byte, 1),
                                                                boost::asio::as_tuple(boost::asio::use_awaitable));
      if (error) break;
    }
  }

  std::uint16_t port_;
  std::chrono::milliseconds trickle_every_;
  boost::asio::io_context io_;
  std::thread thread_;
  std::atomic<std::size_t> reopened_{0};
  std::atomic<std::size_t> first_closed_{no_slot};
};

// Connections that hold every place and take a freed one back at once cannot
// keep the browser's callback out. No per-connection limit runs out during
// the test, so the callback is served only if a holder makes room for it.
TEST(Listener, HeldConnectionsCannotLockTheCallbackOut) {
  constexpr CallbackWaits waits{60'000ms, 60'000ms};
  auto listener = Listener::bind();
  ASSERT_TRUE(listener) << listener.error();
  const auto port = listener->port();
  const auto start = Clock::now();
  auto waiting = std::async(std::launch::async, [&] { return wait_for_code(*listener, "s1", waits); });
  // One slot past the cap: the place it takes proves every slot was accepted.
  HoldingClient holder(port, max_open_callback_connections + 1, 20ms);
  while (holder.reopened() == 0 && Clock::now() - start < waits.total) std::this_thread::sleep_for(5ms);
  ASSERT_GT(holder.reopened(), 0u);
  // The first one accepted, which has waited longest, made room.
  EXPECT_EQ(holder.first_closed(), std::optional<std::size_t>(0));
  EXPECT_EQ(call_listener(port, good_callback), callback_reply(callback_success_page));
  const auto code = waiting.get();
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, "the-code");
  EXPECT_LT(Clock::now() - start, waits.per_connection);
}

// Mended: silent connections opened again as soon as they were closed pushed
// out a browser whose request line had not all arrived: it was simply the one
// that had waited longest. The browser here connects, waits while every other
// place is held, sends the start of its line, and sends the rest only once a
// whole new round of silent connections has each made room. Every step waits
// for the closing it causes, so the order is fixed whatever the machine's speed.
TEST(Listener, APartRequestLineOutlastsSilentConnectionsOpenedAgain) {
  constexpr CallbackWaits waits{60'000ms, 60'000ms};
  auto listener = Listener::bind();
  ASSERT_TRUE(listener) << listener.error();
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), listener->port());
  auto waiting = std::async(std::launch::async, [&] { return wait_for_code(*listener, "s1", waits); });
  boost::asio::io_context io;
  std::deque<boost::asio::ip::tcp::socket> silent;
  const auto open_silent = [&] { silent.emplace_back(io).connect(endpoint); };
  constexpr std::size_t cap = max_open_callback_connections;

  // One past the cap: the first one closed proves that every one was accepted.
  for (std::size_t i = 0; i <= cap; ++i) open_silent();
  ASSERT_TRUE(closed_without_answer(silent[0]));
  // The browser takes the place of the next oldest, then waits before it speaks.
  boost::asio::ip::tcp::socket browser(io);
  browser.connect(endpoint);
  ASSERT_TRUE(closed_without_answer(silent[1]));
  boost::asio::write(browser, boost::asio::buffer(std::string_view("GET /callback?code=the-code&sta")));

  // A new round of silent connections, as many as there are places. The first
  // cap - 1 close the silent ones held from before, oldest first.
  for (std::size_t i = 0; i < cap; ++i) open_silent();
  for (std::size_t held = 2; held <= cap; ++held) ASSERT_TRUE(closed_without_answer(silent[held])) << held;
  // The last one closes either the browser, which has waited longest, or the
  // first of the new round, which has sent nothing.
  auto& first_of_round = silent[cap + 1];
  std::array<pollfd, 2> closing = {pollfd{browser.native_handle(), POLLIN, 0},
                                   pollfd{first_of_round.native_handle(), POLLIN, 0}};
  ASSERT_GT(::poll(closing.data(), closing.size(), static_cast<int>(waits.per_connection.count())), 0);
  EXPECT_EQ(closing[0].revents, 0) << "the browser was closed";
  ASSERT_TRUE(closed_without_answer(first_of_round));

  boost::system::error_code ignored;
  boost::asio::write(browser, boost::asio::buffer(std::string_view("te=s1 HTTP/1.1\r\nHost: x\r\n\r\n")), ignored);
  std::string reply;
  boost::asio::read(browser, boost::asio::dynamic_buffer(reply), ignored);
  EXPECT_EQ(reply, callback_reply(callback_success_page));
  // A browser shut out asks again, so that a failure ends without the whole wait.
  if (reply.empty()) call_listener(endpoint.port(), good_callback);
  const auto code = waiting.get();
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, "the-code");
}

}  // namespace
}  // namespace vexa_client::hub
