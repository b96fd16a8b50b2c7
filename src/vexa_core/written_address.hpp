#pragma once
// What every address the program is handed (a game server's or the hub's,
// from the environment or a hub reply) must be as written, checked before a
// URL parser sees it. The client's address readers act on this check, and the
// log decides by it whether an address it was handed reads as written or
// must lose everything up to its last '@' (log_process.hpp).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_core {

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

// Checks the length and the bytes of `address` and the port of its authority.
// No authority (no "//" after the scheme) gives an empty one, which the URL
// parser's missing host then refuses. The error is the reason alone, in
// Russian; each reader puts its own "bad address" text around it. No reason
// quotes a byte of the user info, taken up to the address's last '@' as the
// log takes it: an '@' after the authority's first '/', '?' or '#' is refused.
std::expected<WrittenAuthority, std::string> check_written_address(std::string_view address);

}  // namespace vexa_core
