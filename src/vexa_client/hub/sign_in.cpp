#include "vexa_client/hub/sign_in.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <thread>

#include "vexa_client/hub/device_token.hpp"
#include "vexa_client/hub/hub.hpp"
#include "vexa_client/hub/json_read.hpp"
#include "vexa_client/private_file.hpp"
#include "vexa_core/text/escapes.hpp"

extern char** environ;

namespace vexa_client::hub {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Listener::Impl {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
};

namespace {

constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t request_bytes = 8192;
constexpr std::string_view not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view good_page = "Вход выполнен. Вернитесь в приложение.";
constexpr std::string_view bad_page = "Вход не удался: ответ не от этого входа. Повторите вход из приложения.";
constexpr std::string_view too_late = "вход не подтверждён за пять минут";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The second whitespace-separated word: the request target of a request line.
std::string_view second_word(std::string_view text) {
  std::size_t i = 0;
  for (int word = 0; word < 2; ++word) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (word == 1) return text.substr(start, i - start);
  }
  return {};
}

struct Answer {
  std::string bytes;
  std::optional<std::string> code;  // set for a good callback
};

Answer answer_request(std::string_view request, std::string_view expected_state) {
  const std::string address = fmt::format("http://127.0.0.1{}", second_word(request));
  auto parsed = boost::urls::parse_uri(address);
  if (!parsed || parsed->path() != "/callback") return Answer{std::string(not_found), std::nullopt};
  std::optional<std::string> code;
  std::optional<std::string> state;
  for (const auto& param : parsed->params()) {
    if (!code && param.key == "code" && param.has_value) code = param.value;
    if (!state && param.key == "state" && param.has_value) state = param.value;
  }
  const bool good = code && state && *state == expected_state;
  const std::string body = fmt::format("<!doctype html><meta charset=utf-8><title>Игры Pelora</title><p>{}</p>",
                                       good ? good_page : bad_page);
  Answer answer;
  answer.bytes = fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      body.size(), body);
  if (good) answer.code = std::move(code);
  return answer;
}

struct WaitState {
  std::optional<std::expected<std::string, std::string>> result;
  bool timed_out = false;
  tcp::socket* current = nullptr;  // the connection being served, closed at the deadline
};

asio::awaitable<void> serve(tcp::acceptor& acceptor, std::string_view expected_state,
                            std::chrono::milliseconds per_connection, WaitState& wait) {
  while (true) {
    auto [accept_error, socket] = co_await acceptor.async_accept(tuple_awaitable);
    if (wait.timed_out) co_return;
    if (accept_error) {
      wait.result = std::unexpected(fmt::format("слушатель: {}", accept_error.message()));
      co_return;
    }
    wait.current = &socket;
    // A connection that sends nothing is dropped after a short while, so it
    // cannot hold up the browser's real callback.
    asio::steady_timer read_limit(acceptor.get_executor(), per_connection);
    read_limit.async_wait([&socket](boost::system::error_code ec) {
      if (!ec) socket.close(ec);
    });
    std::array<char, request_bytes> buffer{};
    auto [read_error, read] = co_await socket.async_read_some(asio::buffer(buffer), tuple_awaitable);
    read_limit.cancel();
    if (wait.timed_out) co_return;
    if (read_error) read = 0;
    const auto answer = answer_request(std::string_view(buffer.data(), read), expected_state);
    co_await asio::async_write(socket, asio::buffer(answer.bytes), tuple_awaitable);
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    wait.current = nullptr;
    if (wait.timed_out) co_return;
    if (answer.code) {
      wait.result = *answer.code;
      co_return;
    }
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

std::string base64url(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t n = byte(i) << 16;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
  } else if (rest == 2) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
  }
  return out;
}

std::string random_url_safe(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // Without secure randomness a sign-in would be guessable; better to stop.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no secure random source");
  }
  return base64url(raw);
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::expected<std::string, std::string> wait_for_code(Listener& listener, std::string_view state,
                                                      CallbackWaits waits) {
  auto& impl = listener.impl();
  impl.io.restart();
  WaitState wait;
  asio::steady_timer deadline(impl.io, waits.total);
  deadline.async_wait([&](boost::system::error_code ec) {
    if (ec) return;
    wait.timed_out = true;
    impl.acceptor.cancel(ec);
    if (wait.current != nullptr) wait.current->close(ec);
  });
  asio::co_spawn(impl.io, serve(impl.acceptor, state, waits.per_connection, wait), [&](std::exception_ptr error) {
    deadline.cancel();
    if (error) std::rethrow_exception(error);
  });
  impl.io.run();
  if (wait.timed_out) return std::unexpected(std::string(too_late));
  if (!wait.result) return std::unexpected(std::string("слушатель: ожидание оборвалось"));
  return *wait.result;
}

std::expected<void, std::string> open_in_browser(std::string_view url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  if (!web) return std::unexpected("открываются только адреса http:// и https://");
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::unexpected("в адресе управляющие символы");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int stream : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::string program = "xdg-open";
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(fmt::format("xdg-open: {}", std::strerror(error)));
  // The handler may live long (it can be the browser itself); reap it off
  // this thread so no zombie is left and the caller never waits.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return {};
}

std::expected<void, std::string> save_device_token(const std::filesystem::path& path, std::string_view token) {
  return write_private_file(path, token);
}

std::expected<SignedIn, std::string> Hub::sign_in(const std::string& label,
                                                  const std::function<void(const std::string&)>& show_address) const try {
  auto listener = Listener::bind();
  if (!listener) return std::unexpected(listener.error());
  const auto verifier = random_url_safe(32);
  const auto state = random_url_safe(16);
  const auto challenge = pkce_challenge(verifier);

  const std::string page_text = base + "/desktop/login";
  auto page = boost::urls::parse_absolute_uri(page_text);
  if (!page) return std::unexpected(page.error().message());
  boost::urls::url address(*page);
  address.params().append({"port", std::to_string(listener->port())});
  address.params().append({"state", state});
  address.params().append({"challenge", challenge});
  show_address(std::string(address.buffer()));

  auto code = wait_for_code(*listener, state, CallbackWaits{limits.sign_in_wait, limits.callback_read});
  if (!code) return std::unexpected(code.error());
  listener = std::unexpected(std::string());  // the browser is done: close the port now

  auto http = client();
  if (!http) return std::unexpected(http.error());
  boost::json::object body;
  body["code"] = *code;
  body["device"] = label;
  body["verifier"] = verifier;
  auto reply =
      exchange(*http, Request{Method::post, base + "/api/desktop/token", std::nullopt, boost::json::serialize(body)});
  if (!reply) return std::unexpected(describe(reply.error()));
  if (reply->status < 200 || reply->status > 299) {
    Refusal refusal;
    if (reply->body) refusal = read_refusal(*reply->body).value_or(Refusal{});
    return std::unexpected("обмен кода: " + vexa_core::text::escaped(refusal.error));
  }
  if (!reply->body) return std::unexpected("обмен кода: " + reply->body.error());
  auto granted = read_granted(*reply->body);
  if (!granted) return std::unexpected("обмен кода: " + granted.error());
  // Refused here, before anyone stores it: a line feed in it would become an
  // extra header of every later request, and a huge one could not be sent.
  if (!is_usable_device_token(granted->token)) return std::unexpected(std::string(unusable_token));
  return SignedIn{std::move(granted->token), display_name(granted->user)};
} catch (...) {
  return std::unexpected(thrown_text());
}

}  // namespace vexa_client::hub
