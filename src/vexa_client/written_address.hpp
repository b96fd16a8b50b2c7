#pragma once
// What every address the client is handed (a game server's or the hub's,
// from the environment or a hub reply) must be as written, checked before the
// URL parser sees it. Boost.URL 1.81 takes letters after a port, or a fifth
// number after an IPv4 address, as the start of the path, and whatever it lets
// through ends up in a request line and a Host header.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

namespace vexa_client {

// The longest address taken, in bytes. Real ones are a few hundred bytes at
// most (a DNS name is at most 253); 2 KiB leaves room for long paths and
// queries, stays far below the 64 KiB the HTTP library takes in one header
// field, and below the 4-8 KiB request lines that common servers accept.
inline constexpr std::size_t longest_address = 2048;

// A byte that may stand in a request line or a header as it is: printable
// ASCII other than the space. Everything else must be percent-encoded.
constexpr bool is_visible_ascii(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

// The one port rule: 1-65535 in decimal digits without a leading zero. Zero
// cannot be connected to; a leading zero would connect to one port while the
// Host header names it in another spelling; and an empty port after ':' is
// more likely a forgotten number than a wish for the default port.
bool is_port(std::string_view text);

// The authority of "scheme://authority/path", split as written.
struct WrittenAuthority {
  std::string_view host_and_port;        // without user information: what the Host header carries
  std::optional<std::string_view> port;  // the digits after the host's ':', when written
};

// The reason for an address the URL parser refuses after these checks
// passed (a bad %-escape, a second '@' in the host...): its own words are
// internal English.
inline constexpr std::string_view unreadable_address = "не разбирается как адрес URL";

// Checks the length and the bytes of `address` and the port of its authority.
// No authority (no "//" after the scheme) gives an empty one, which the URL
// parser's missing host then refuses. The error is the reason alone, in
// Russian; each parser puts its own "bad address" text around it. No reason
// quotes a byte of the user info, taken up to the address's last '@' as the
// log takes it: an '@' after the authority's first '/', '?' or '#' is refused.
std::expected<WrittenAuthority, std::string> check_written_address(std::string_view address);

// Checks that the URL parser read `url` the way it is written: the same host
// and port (Boost.URL 1.81 may end the host early and start the path with the
// rest), a path that begins with '/' when there is one, and a decoded host of
// visible ASCII only (an escaped NUL would cut the looked-up name short).
std::expected<void, std::string> check_reading(const WrittenAuthority& written, const boost::urls::url_view& url);

}  // namespace vexa_client
