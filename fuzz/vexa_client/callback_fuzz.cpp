// The sign-in listener's handling of one connection, on bytes a local client
// could send, split into reads the way a slow peer delivers them. The first
// byte gives the number of reads past the first, the next bytes their lengths;
// the rest is the stream, and the peer closes after it.
//
// Checked: the line read does not depend on how the bytes were split; the
// answer is the 404 or a whole 200 whose Content-Length is its body's; a code
// is taken only with the success page, only for exactly the expected state,
// and only when it is ASCII.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vexa_client/hub/callback_request.hpp"
#include "vexa_core/text/utf8.hpp"

namespace {

using vexa_client::hub::answer_callback_request;
using vexa_client::hub::RequestLineReader;

constexpr std::string_view expected_state = "0123456789abcdefghij-_";
constexpr std::string_view not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view header_start = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
constexpr std::string_view header_end = "\r\nConnection: close\r\n\r\n";
constexpr std::string_view success_body =
    "<!doctype html><meta charset=utf-8><title>Игры Pelora</title><p>Вход выполнен. Вернитесь в приложение.</p>";
constexpr std::string_view failure_body =
    "<!doctype html><meta charset=utf-8><title>Игры Pelora</title><p>Вход не удался: ответ не от этого входа. "
    "Повторите вход из приложения.</p>";

void check(bool holds) {
  if (!holds) std::abort();
}

// The body of a 200 reply whose Content-Length matches it; aborts otherwise.
std::string_view body_of_200(std::string_view reply) {
  check(reply.starts_with(header_start));
  reply.remove_prefix(header_start.size());
  const auto end = reply.find(header_end);
  check(end != std::string_view::npos && end > 0);
  std::size_t length = 0;
  for (const char digit : reply.substr(0, end)) {
    check(digit >= '0' && digit <= '9');
    length = length * 10 + static_cast<std::size_t>(digit - '0');
  }
  const auto body = reply.substr(end + header_end.size());
  check(body.size() == length);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  std::size_t extra_reads = static_cast<unsigned char>(input[0]) % 8;
  input.remove_prefix(1);
  if (input.size() < extra_reads) return 0;
  const auto lengths = input.substr(0, extra_reads);
  std::string_view stream = input.substr(extra_reads);

  RequestLineReader split;
  RequestLineReader whole;
  for (const char length : lengths) {
    const auto piece = stream.substr(0, static_cast<unsigned char>(length) + std::size_t{1});
    split.feed(piece);
    stream.remove_prefix(piece.size());
  }
  if (!stream.empty()) split.feed(stream);
  split.finish();
  whole.feed(std::string_view(reinterpret_cast<const char*>(data), size).substr(1 + extra_reads));
  whole.finish();
  check(split.status() == whole.status());
  check(split.status() != RequestLineReader::Status::reading);
  if (split.status() == RequestLineReader::Status::complete) {
    check(split.line() == whole.line());
    check(split.line().size() < vexa_client::hub::request_line_limit);
    check(split.line().find('\n') == std::string_view::npos);
  }

  const auto answer = answer_callback_request(split, expected_state);
  if (answer.bytes == not_found) {
    check(!answer.code);
    return 0;
  }
  const auto body = body_of_200(answer.bytes);
  check(body == (answer.code ? success_body : failure_body));
  if (!answer.code) return 0;
  check(split.line().find("/callback") != std::string_view::npos);
  // The code goes into a JSON request: only ASCII is taken.
  check(vexa_core::text::is_ascii(*answer.code));

  // The same request against any other state takes no code.
  std::string other(expected_state);
  other.back() ^= 1;
  const std::string longer = std::string(expected_state) + "A";
  for (const std::string_view state : {std::string_view(other), std::string_view(longer),
                                       expected_state.substr(0, expected_state.size() - 1), std::string_view()}) {
    const auto refused = answer_callback_request(split, state);
    check(!refused.code);
    check(body_of_200(refused.bytes) == failure_body);
  }
  return 0;
}
