#pragma once
// One HTTP(S) exchange with the hub: a fresh connection per request, and one
// deadline over all of it (name lookup, connect, TLS, sending, the status and
// the whole body). Nothing here logs: requests carry tokens and replies carry
// tickets.

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace boost::asio::ssl {
class context;
}

namespace vexa_client::hub {

// TLS settings (system roots plus the extra PEM roots) and the deadline.
struct Client {
  std::shared_ptr<boost::asio::ssl::context> tls;
  std::chrono::milliseconds total{15'000};
};

// An exchange that failed before a status arrived.
struct Failure {
  enum class Kind { connect, timeout, other };
  Kind kind = Kind::other;
  std::string text;
};

struct Response {
  unsigned status = 0;
  // The whole body, or the text of why it could not be read (in time).
  std::expected<std::string, std::string> body;
};

enum class Method { get, post };

struct Request {
  Method method = Method::get;
  std::string url;
  std::optional<std::string> bearer;     // sent as "Authorization: Bearer ..."
  std::optional<std::string> json_body;  // sent with the JSON content type
};

// The client for `tls_ca` (PEM bytes of extra trusted roots); the error is
// "VEXA_TLS_CA: ..." for a bundle that cannot be read. `secure` says whether
// it will speak HTTPS.
std::expected<Client, std::string> make_client(const std::optional<std::string>& tls_ca,
                                               std::chrono::milliseconds total, bool secure);

std::expected<Response, Failure> exchange(const Client& client, const Request& request);

// "хаб недоступен: ..." for connection failures and time-outs, else the text.
std::string describe(const Failure& failure);

// Inside a catch handler: the text of the exception being handled. An
// exception that reaches an operation's top (a library's throw, a failing
// random source) ends that operation with this text, never the program.
std::string thrown_text();

// A status with its reason phrase ("201 Created"); the number alone when the
// code has no standard phrase.
std::string status_text(unsigned status);

}  // namespace vexa_client::hub
