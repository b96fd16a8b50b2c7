#include "vexa_client/hub/listener.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <exception>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vexa_client/hub/callback_request.hpp"

namespace vexa_client::hub {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Listener::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
};

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view too_late = "вход не подтверждён за пять минут";

// One accepted connection with the timer that bounds its life.
struct Connection {
  explicit Connection(tcp::socket accepted) : socket(std::move(accepted)), limit(socket.get_executor()) {}
  tcp::socket socket;
  asio::steady_timer limit;
  std::array<char, request_line_limit> buffer{};
  bool answering = false;  // its request is read (or refused as too long): it is being answered
  bool heard = false;      // some of its request line has been read
};

using Outcome = std::expected<std::string, std::string>;

// What the connections of one wait share; they all run on its one thread.
struct Wait {
  Wait(tcp::acceptor& acceptor, std::string_view expected_state, CallbackWaits waits)
      : acceptor(acceptor),
        deadline(acceptor.get_executor(), waits.total),
        expected_state(expected_state),
        per_connection(waits.per_connection) {}

  tcp::acceptor& acceptor;
  asio::steady_timer deadline;
  std::string_view expected_state;
  std::chrono::milliseconds per_connection;
  std::vector<std::shared_ptr<Connection>> open;
  std::optional<Outcome> outcome;  // set once, when the wait is over
};

void close(Connection& connection) {
  boost::system::error_code ignored;
  connection.socket.shutdown(tcp::socket::shutdown_both, ignored);
  connection.socket.close(ignored);
  connection.limit.cancel();
}

// Closes a connection and frees its place at once, not when its coroutine
// next runs, so that the cap counts only connections still open.
void drop(Wait& wait, std::shared_ptr<Connection> connection) {
  close(*connection);
  std::erase(wait.open, connection);
}

// True when the peer has sent something, read already or still in the
// socket's buffer, so that a request arriving is not mistaken for silence.
bool has_spoken(Connection& connection) {
  if (connection.heard) return true;
  boost::system::error_code ec;
  return connection.socket.available(ec) > 0 && !ec;
}

// Room for a newcomer when the cap is reached. Among the connections without
// a whole request line, those that have sent nothing go before those that
// have sent part of one, and among equals the one that has waited longest. A
// browser whose request comes in pieces, or a while after its connection,
// then keeps its place against clients that connect again and again without
// speaking; a client sending parts of lines competes with it by age alone.
bool make_room(Wait& wait) {
  // `open` is in the order of acceptance: the first match has waited longest.
  auto oldest = std::ranges::find_if(wait.open, [](const auto& connection) {
    return !connection->answering && !has_spoken(*connection);
  });
  if (oldest == wait.open.end()) {
    oldest = std::ranges::find_if(wait.open, [](const auto& connection) { return !connection->answering; });
  }
  if (oldest == wait.open.end()) return false;
  drop(wait, *oldest);
  return true;
}

void end(Wait& wait, Outcome outcome) {
  if (wait.outcome) return;
  wait.outcome = std::move(outcome);
  boost::system::error_code ignored;
  wait.acceptor.cancel(ignored);
  wait.deadline.cancel();
  // Every coroutine still reading or writing wakes with an error and ends.
  for (auto& connection : std::exchange(wait.open, {})) close(*connection);
}

void rethrow(std::exception_ptr error) {
  if (error) std::rethrow_exception(error);
}

// Reads one request line, answers it and closes; a good callback ends the wait.
asio::awaitable<void> serve(std::shared_ptr<Connection> connection, Wait& wait) {
  connection->limit.expires_after(wait.per_connection);
  connection->limit.async_wait([&wait, connection](boost::system::error_code ec) {
    if (!ec) drop(wait, connection);
  });
  RequestLineReader request;
  while (request.status() == RequestLineReader::Status::reading) {
    auto [error, read] = co_await connection->socket.async_read_some(asio::buffer(connection->buffer), tuple_awaitable);
    if (wait.outcome || (error && error != asio::error::eof)) {
      // Reset by the peer, or closed at its limit or at the end of the wait.
      drop(wait, connection);
      co_return;
    }
    if (error) {
      request.finish();
    } else {
      connection->heard = true;
      request.feed(std::string_view(connection->buffer.data(), read));
    }
  }
  connection->answering = true;
  auto answer = answer_callback_request(request, wait.expected_state);
  co_await asio::async_write(connection->socket, asio::buffer(answer.bytes), tuple_awaitable);  // failures ignored
  drop(wait, connection);
  if (answer.code) end(wait, std::move(*answer.code));
}

asio::awaitable<void> accept_connections(Wait& wait) {
  while (!wait.outcome) {
    auto [error, socket] = co_await wait.acceptor.async_accept(tuple_awaitable);
    if (wait.outcome) co_return;
    if (error) {
      end(wait, std::unexpected(fmt::format("слушатель: {}", error.message())));
      co_return;
    }
    if (wait.open.size() >= max_open_callback_connections && !make_room(wait)) {
      // Every place holds a request being answered; they end at once.
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket));
    wait.open.push_back(connection);
    asio::co_spawn(wait.acceptor.get_executor(), serve(std::move(connection), wait), rethrow);
  }
}

}  // namespace

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Listener::Listener(Listener&&) noexcept = default;
Listener& Listener::operator=(Listener&&) noexcept = default;
Listener::~Listener() = default;

std::expected<Listener, std::string> Listener::bind() {
  auto impl = std::make_unique<Impl>();
  boost::system::error_code ec;
  const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
  impl->acceptor.open(loopback.protocol(), ec);
  if (!ec) impl->acceptor.bind(loopback, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(fmt::format("слушатель: {}", ec.message()));
  return Listener(std::move(impl));
}

std::uint16_t Listener::port() const {
  boost::system::error_code ec;
  const auto endpoint = impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

std::expected<std::string, std::string> wait_for_code(Listener& listener, std::string_view state,
                                                      CallbackWaits waits) {
  auto& impl = listener.impl();
  impl.io.restart();
  Wait wait(impl.acceptor, state, waits);
  wait.deadline.async_wait([&wait](boost::system::error_code ec) {
    if (!ec) end(wait, std::unexpected(std::string(too_late)));
  });
  asio::co_spawn(impl.io, accept_connections(wait), rethrow);
  impl.io.run();
  if (!wait.outcome) return std::unexpected(std::string("слушатель: ожидание оборвалось"));
  return *wait.outcome;
}

}  // namespace vexa_client::hub
