#include "vexa_core/written_address.hpp"

#include <fmt/format.h>

namespace vexa_core {
namespace {

// Where the authority begins: after the "//" that follows the scheme; npos without one.
std::size_t authority_start(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || address.substr(colon + 1, 2) != "//") return std::string_view::npos;
  return colon + 3;
}

// Visible ASCII bytes that no part of an address may hold as they are; the URL
// parser stops at them with a reason of its own words.
constexpr std::string_view never_written = "\"<>\\^`{|}";

// The host and port of an authority as written.
std::expected<WrittenAuthority, std::string> check_authority(std::string_view authority) {
  const auto at_sign = authority.rfind('@');
  WrittenAuthority written;
  written.host_and_port = at_sign == std::string_view::npos ? authority : authority.substr(at_sign + 1);
  std::string_view after_host;  // ":port", or empty
  if (written.host_and_port.starts_with('[')) {
    const auto close = written.host_and_port.find(']');
    if (close == std::string_view::npos) return std::unexpected(std::string("нет \"]\" после адреса IPv6"));
    after_host = written.host_and_port.substr(close + 1);
    if (!after_host.empty() && after_host.front() != ':') {
      return std::unexpected(fmt::format("после \"]\" лишнее: \"{}\"", after_host));
    }
  } else if (const auto colon = written.host_and_port.find(':'); colon != std::string_view::npos) {
    after_host = written.host_and_port.substr(colon);
  }
  if (!after_host.empty()) {
    const auto port = after_host.substr(1);
    if (port.empty()) return std::unexpected(std::string("после \":\" нет порта"));
    if (!is_port(port)) return std::unexpected(fmt::format("порт \"{}\" не число от 1 до 65535 без ведущих нулей", port));
    written.port = port;
  }
  return written;
}

}  // namespace

bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

std::expected<WrittenAuthority, std::string> check_written_address(std::string_view address) {
  if (address.size() > longest_address) return std::unexpected(fmt::format("длиннее {} байт", longest_address));
  // The log hides an address's user info up to its last '@', whatever it
  // holds (vexa_core/log.hpp); no reason names a byte of it.
  const auto start = authority_start(address);
  const auto last_at = address.rfind('@');
  const std::size_t user_info_end = start != std::string_view::npos && last_at != std::string_view::npos && last_at >= start ? last_at : 0;
  for (std::size_t at = 0; at < address.size(); ++at) {
    const auto byte = static_cast<unsigned char>(address[at]);
    if (is_visible_ascii(byte) && never_written.find(static_cast<char>(byte)) == std::string_view::npos) continue;
    if (at >= start && at < user_info_end) return std::unexpected(std::string("недопустимый байт в имени пользователя или пароле"));
    return std::unexpected(fmt::format("недопустимый байт 0x{:02X} в позиции {}", byte, at + 1));
  }
  const auto authority = start == std::string_view::npos ? std::string_view{} : address.substr(start, address.find_first_of("/?#", start) - start);
  auto written = check_authority(authority);
  // A '@' after the authority's first '/', '?' or '#' is either in a path or
  // query (fine) or ends a password holding an unescaped '/', '?' or '#', which
  // the parser would take for the host and port: when those fail, say so
  // rather than quote what may be part of a password.
  if (!written && user_info_end > start + authority.size()) {
    return std::unexpected(std::string(
        "\"@\" после \"/\", \"?\" или \"#\": в имени пользователя и пароле их пишут как %2F, %3F и %23, в пути и запросе \"@\" — как %40"));
  }
  return written;
}

}  // namespace vexa_core
