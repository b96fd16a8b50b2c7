/*
 * Performs one HTTP or HTTPS request on a fresh single-threaded event loop. `exchange` splits the
 * address and picks a plain or TLS stream. `run_with_deadline` then starts a timer and the
 * `run_exchange` coroutine on that loop, and runs it until both are done. When the timer fires it
 * sets `timed_out`, cancels the resolver and closes the socket, so whatever step is pending fails
 * and is reported as a time-out. `make_client` prepares the shared TLS context that secure
 * exchanges need, with system roots and any extra PEM roots.
 */
#include "vexa_client/hub/http.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "vexa_client/hub/address.hpp"
#include "vexa_core/text/escapes.hpp"
#include "vexa_core/version.hpp"

namespace vexa_client::hub {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Each co_await yields (error, values...) instead of throwing, so every failing step goes through
// `fail` or into the body's error.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
// 8 << 20 is 8,388,608 bytes; the parser's body limit turns a longer body into a read error rather
// than a larger string.
constexpr std::uint64_t largest_body = 8u << 20;
// The most a reply may hold unparsed at once: the parser takes body bytes as
// they come, so only a header block or one chunk-size line waits here, and a
// hub that never ends such a line fails at this size instead of filling memory.
constexpr std::size_t largest_unparsed = largest_body + (64u << 10);

// Decides only whether SNI is sent, since a literal IPv4 or IPv6 address may not go in the server
// name extension.
bool is_ip_address(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

// The endpoint of an address given as an IP literal with a numeric port; none for a name.
std::optional<tcp::endpoint> literal_endpoint(const Target& target) {
  // The port must be consumed whole and fit 16 bits: "8080" gives port 8080, while "80x", "70000"
  // or an empty port give none, and the resolver then handles the address.
  boost::system::error_code ec;
  const asio::ip::address address = asio::ip::make_address(target.host, ec);
  if (ec) return std::nullopt;
  unsigned port = 0;
  const auto [end, error] = std::from_chars(target.port.data(), target.port.data() + target.port.size(), port);
  if (error != std::errc() || end != target.port.data() + target.port.size() || port > 0xFFFF) return std::nullopt;
  return tcp::endpoint(address, static_cast<unsigned short>(port));
}

// HTTP/1.1 with Host spelled as in the address; `prepare_payload` sets the length headers from the
// body.
http::request<http::string_body> build_request(const Target& target, const Request& request) {
  http::request<http::string_body> message{request.method == Method::post ? http::verb::post : http::verb::get,
                                           target.target, 11};
  message.set(http::field::host, target.host_header);
  message.set(http::field::user_agent, fmt::format("vexa-client/{}", vexa_core::client_version));
  message.set(http::field::accept, "application/json");
  // `exchange` has already refused a token with control characters, so it cannot split this header
  // line.
  if (request.bearer) message.set(http::field::authorization, "Bearer " + *request.bearer);
  if (request.json_body) {
    message.set(http::field::content_type, "application/json");
    message.body() = *request.json_body;
  }
  message.prepare_payload();
  return message;
}

// Where the exchange got to; filled in by the coroutine.
struct Outcome {
  // Set only for failures before the status line; after that, errors go into `response.body` so
  // the caller still sees the status.
  std::optional<Failure> failure;
  Response response;
  bool timed_out = false;
  std::string timeout_text;
};

template <class Stream>
asio::awaitable<void> run_exchange(Stream& stream, tcp::resolver& resolver, const Target& target,
                                   const Request& request, Outcome& out) {
  // Once the deadline has fired, every error is a result of the closed socket or cancelled lookup,
  // so the time-out text replaces the error message it would otherwise carry.
  auto fail = [&](Failure::Kind kind, std::string text) {
    if (out.timed_out) {
      out.failure = Failure{Failure::Kind::timeout, out.timeout_text};
    } else {
      out.failure = Failure{kind, std::move(text)};
    }
  };
  // An address needs no lookup; skipping it also spares the resolver's own
  // thread, which asynchronous resolving starts for every fresh event loop.
  tcp::resolver::results_type endpoints;
  // A single ready-made endpoint stands in for the lookup result, so the connect step below is the
  // same for both paths.
  if (auto literal = literal_endpoint(target)) {
    endpoints = tcp::resolver::results_type::create(*literal, target.host, target.port);
  } else {
    auto [resolve_error, resolved] = co_await resolver.async_resolve(target.host, target.port, tuple_awaitable);
    if (resolve_error) {
      fail(Failure::Kind::connect, fmt::format("{}: {}", target.host, resolve_error.message()));
      co_return;
    }
    endpoints = std::move(resolved);
  }
  // Tries each resolved endpoint in turn until one connects.
  auto [connect_error, endpoint] = co_await beast::get_lowest_layer(stream).async_connect(endpoints, tuple_awaitable);
  if (connect_error) {
    fail(Failure::Kind::connect, fmt::format("{}:{}: {}", target.host, target.port, connect_error.message()));
    co_return;
  }
  // Only the TLS stream gets SNI, peer verification and a host name check against the host as
  // written in the address.
  if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
    if (!is_ip_address(target.host)) SSL_set_tlsext_host_name(stream.native_handle(), target.host.c_str());
    stream.set_verify_mode(asio::ssl::verify_peer);
    stream.set_verify_callback(asio::ssl::host_name_verification(target.host));
    auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::client, tuple_awaitable);
    if (handshake_error) {
      fail(Failure::Kind::other, fmt::format("TLS: {}", handshake_error.message()));
      co_return;
    }
  }
  auto message = build_request(target, request);
  auto [write_error, written] = co_await http::async_write(stream, message, tuple_awaitable);
  if (write_error) {
    fail(Failure::Kind::other, fmt::format("запрос не отправлен: {}", write_error.message()));
    co_return;
  }
  // The buffer cannot grow past `largest_unparsed`, which bounds a header block or chunk-size line
  // that never ends.
  beast::flat_buffer buffer(largest_unparsed);
  http::response_parser<http::string_body> parser;
  parser.body_limit(largest_body);
  // The header is read on its own so the status is recorded even when the body later fails.
  auto [header_error, header_bytes] = co_await http::async_read_header(stream, buffer, parser, tuple_awaitable);
  if (header_error) {
    fail(Failure::Kind::other, fmt::format("ответа нет: {}", header_error.message()));
    co_return;
  }
  out.response.status = parser.get().result_int();
  auto [body_error, body_bytes] = co_await http::async_read(stream, buffer, parser, tuple_awaitable);
  // Time-out is checked before `body_error`, because the closed socket also makes the read fail.
  if (out.timed_out) {
    out.response.body = std::unexpected(out.timeout_text);
  } else if (body_error) {
    out.response.body = std::unexpected(fmt::format("тело ответа не прочитано: {}", body_error.message()));
  } else {
    out.response.body = std::move(parser.get().body());
  }
}

// The timer handler and the coroutine both reference locals of this frame; this is sound only
// because `io.run()` returns after both have finished. The completion handler cancels the timer,
// so a quick exchange does not wait out the deadline. An exception from the coroutine is rethrown
// from `io.run()` and caught in `exchange`.
template <class Stream>
std::expected<Response, Failure> run_with_deadline(asio::io_context& io, Stream& stream, const Client& client,
                                                   const Target& target, const Request& request) {
  tcp::resolver resolver(io);
  Outcome out;
  out.timeout_text = fmt::format("время ожидания истекло ({} мс)", client.total.count());
  asio::steady_timer deadline(io, client.total);
  deadline.async_wait([&](boost::system::error_code ec) {
    // A cancelled timer reports an error; only a real expiry goes on.
    if (ec) return;
    out.timed_out = true;
    resolver.cancel();
    beast::get_lowest_layer(stream).close();
  });
  asio::co_spawn(io, run_exchange(stream, resolver, target, request, out), [&](std::exception_ptr error) {
    deadline.cancel();
    if (error) std::rethrow_exception(error);
  });
  io.run();
  if (out.failure) return std::unexpected(*out.failure);
  return std::move(out.response);
}

// Takes the oldest queued OpenSSL error and clears the rest, so stale errors do not leak into the
// next check. An empty queue gives the generic text, and a longer message is truncated to the
// 256-byte buffer.
std::string openssl_error_text() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "неизвестная ошибка";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Adds every certificate of a PEM bundle to the trust store of `context`.
std::expected<void, std::string> add_pem_roots(asio::ssl::context& context, const std::string& pem) {
  // The memory BIO reads straight from `pem`, which outlives it within this call.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return std::unexpected(openssl_error_text());
  X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
  int added = 0;
  // Clearing first means the error peeked after a failed read belongs to that read.
  ERR_clear_error();
  while (true) {
    std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                             X509_free);
    if (!certificate) {
      const unsigned long code = ERR_peek_last_error();
      // Failing to find another "BEGIN" line after the last certificate is the normal end. A
      // bundle with none reaches this at once and is refused below because `added` is 0.
      if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
        ERR_clear_error();
        break;  // the end of the bundle
      }
      return std::unexpected(openssl_error_text());
    }
    // Duplicates still count in `added`, so a bundle of one root repeated passes.
    if (X509_STORE_add_cert(store, certificate.get()) != 1) {
      const unsigned long code = ERR_peek_last_error();
      // The same root twice in one bundle is harmless.
      if (ERR_GET_REASON(code) != X509_R_CERT_ALREADY_IN_HASH_TABLE) return std::unexpected(openssl_error_text());
      ERR_clear_error();
    }
    ++added;
  }
  if (added == 0) return std::unexpected("в файле нет ни одного сертификата PEM");
  return {};
}

}  // namespace

// With neither HTTPS nor extra roots, `tls` stays null; `exchange` then refuses any https address
// with this client.
std::expected<Client, std::string> make_client(const std::optional<std::string>& tls_ca,
                                               std::chrono::milliseconds total, bool secure) {
  Client client;
  client.total = total;
  // Loading the system roots is costly; plain addresses skip it unless an
  // extra bundle must be checked.
  if (!secure && !tls_ca) return client;
  try {
    // The context constructor throws on failure instead of returning an error.
    client.tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("TLS: {}", error.what()));
  }
  boost::system::error_code ec;
  // Any error here is ignored so that the extra roots alone can still verify.
  client.tls->set_default_verify_paths(ec);  // a machine without system roots still takes the extra ones
  client.tls->set_verify_mode(asio::ssl::verify_peer);
  if (tls_ca) {
    if (auto added = add_pem_roots(*client.tls, *tls_ca); !added) {
      return std::unexpected(fmt::format("VEXA_TLS_CA: {}", added.error()));
    }
  }
  return client;
}

// The whole body is in a function-try block, so any throw becomes a `Failure` of kind `other`.
std::expected<Response, Failure> exchange(const Client& client, const Request& request) try {
  // A control character in the token would end the header line and start another.
  if (request.bearer && vexa_core::text::has_control_characters(*request.bearer)) {
    return std::unexpected(Failure{Failure::Kind::other, "запрос не отправлен: в токене управляющие символы"});
  }
  auto target = split_address(request.url);
  if (!target) return std::unexpected(Failure{Failure::Kind::other, target.error()});
  // The concurrency hint of 1 fits the single thread that runs this loop inside
  // `run_with_deadline`.
  asio::io_context io(1);
  if (target->secure && !client.tls) {
    return std::unexpected(Failure{Failure::Kind::other, "TLS: клиент собран без TLS"});
  }
  if (!target->secure) {
    beast::tcp_stream stream(io);
    return run_with_deadline(io, stream, client, *target, request);
  }
  beast::ssl_stream<beast::tcp_stream> stream(io, *client.tls);
  return run_with_deadline(io, stream, client, *target, request);
} catch (const std::exception& error) {
  // Building the request throws for a header value beyond 64 KiB.
  return std::unexpected(Failure{Failure::Kind::other, fmt::format("запрос не отправлен: {}", error.what())});
}

// Connection failures and time-outs get the "hub unreachable" prefix; other failures keep their
// own text.
std::string describe(const Failure& failure) {
  if (failure.kind == Failure::Kind::other) return failure.text;
  return fmt::format("хаб недоступен: {}", failure.text);
}

// Used by the `catch (...)` blocks of the hub operations; the bare `throw` rethrows whatever
// exception is being handled.
std::string thrown_text() {
  try {
    throw;
  } catch (const std::exception& error) {
    return fmt::format("сбой клиента: {}", error.what());
  } catch (...) {
    return "сбой клиента: неизвестное исключение";
  }
}

// For example, 201 gives "201 Created", while a code Beast does not know, such as 299, gives just
// "299".
std::string status_text(unsigned status) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  if (reason == "<unknown-status>") return std::to_string(status);
  return fmt::format("{} {}", status, std::string_view(reason.data(), reason.size()));
}

}  // namespace vexa_client::hub
