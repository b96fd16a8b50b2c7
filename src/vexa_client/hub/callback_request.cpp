#include "vexa_client/hub/callback_request.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "vexa_client/window/window_title.hpp"
#include "vexa_core/text/utf8.hpp"

namespace vexa_client::hub {

namespace {

constexpr std::string_view not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view good_page = "Вход выполнен. Вернитесь в приложение.";
constexpr std::string_view bad_page = "Вход не удался: ответ не от этого входа. Повторите вход из приложения.";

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Printable ASCII only, and every '%' starts a whole escape: browsers send
// nothing else, and refusing the rest leaves one reading of every target.
bool well_formed(std::string_view target) {
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto byte = static_cast<unsigned char>(target[i]);
    if (byte < 0x21 || byte > 0x7E) return false;
    if (target[i] != '%') continue;
    if (i + 2 >= target.size() || hex_value(target[i + 1]) < 0 || hex_value(target[i + 2]) < 0) return false;
    i += 2;
  }
  return true;
}

// Form decoding of a well-formed name or value: '+' is a blank.
std::string form_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct CallbackQuery {
  std::optional<std::string> code;
  std::optional<std::string> state;
};

// The code and state of a "/callback" target, each from the first pair with
// that name and a value; nothing when the target is anything else.
std::optional<CallbackQuery> read_callback_target(std::string_view target) {
  if (!well_formed(target)) return std::nullopt;
  target = target.substr(0, target.find('#'));
  const auto query_at = target.find('?');
  if (target.substr(0, query_at) != "/callback") return std::nullopt;
  CallbackQuery found;
  std::string_view query = query_at == std::string_view::npos ? std::string_view{} : target.substr(query_at + 1);
  while (!query.empty()) {
    const auto end = query.find('&');
    const auto pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) continue;  // a name alone carries no value
    const auto name = form_decoded(pair.substr(0, equals));
    if (name == "code" && !found.code) found.code = form_decoded(pair.substr(equals + 1));
    if (name == "state" && !found.state) found.state = form_decoded(pair.substr(equals + 1));
  }
  // The code goes into the token request's JSON, where a byte past ASCII (only
  // an escape brings one) could be invalid UTF-8: refused like a bad escape.
  if (found.code && !vexa_core::text::is_ascii(*found.code)) return std::nullopt;
  return found;
}

}  // namespace

RequestLineReader::Status RequestLineReader::feed(std::string_view bytes) {
  if (status_ != Status::reading) return status_;
  const auto end = bytes.find('\n');
  const auto take = std::min(end, bytes.size());
  if (line_.size() + take >= request_line_limit) {
    status_ = Status::too_long;
    return status_;
  }
  line_.append(bytes.substr(0, take));
  if (end != std::string_view::npos) status_ = Status::complete;
  return status_;
}

RequestLineReader::Status RequestLineReader::finish() {
  if (status_ == Status::reading) status_ = Status::complete;
  return status_;
}

CallbackAnswer answer_callback_request(std::string_view request_line, std::string_view expected_state) {
  const auto query = read_callback_target(second_word(request_line));
  if (!query) return CallbackAnswer{std::string(not_found), std::nullopt};
  const bool good = query->code && query->state && *query->state == expected_state;
  const std::string body = fmt::format("<!doctype html><meta charset=utf-8><title>{}</title><p>{}</p>",
                                       window_title, good ? good_page : bad_page);
  CallbackAnswer answer;
  answer.bytes = fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      body.size(), body);
  if (good) answer.code = std::move(query->code);
  return answer;
}

CallbackAnswer answer_callback_request(const RequestLineReader& request, std::string_view expected_state) {
  if (request.status() != RequestLineReader::Status::complete) return CallbackAnswer{std::string(not_found), std::nullopt};
  return answer_callback_request(request.line(), expected_state);
}

}  // namespace vexa_client::hub
