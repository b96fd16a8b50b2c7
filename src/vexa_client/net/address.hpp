#pragma once
// A game-server address ("ws://" or "wss://") taken apart into what the
// connection needs: where to connect and what the upgrade request names.

#include <expected>
#include <string>
#include <string_view>

namespace vexa_client::net::native {

// Where an address points, taken apart.
struct Target {
  std::string host;         // name or address, without brackets
  std::string host_header;  // as the upgrade request names it
  std::string port;
  std::string path;  // path and query, at least "/"
  bool secure = false;
};

// The address taken apart, or the user's error text ("неверный адрес (...)"
// and the like) for one that cannot be connected to or cannot go into the
// upgrade request as it is.
std::expected<Target, std::string> parse_address(std::string_view address);

}  // namespace vexa_client::net::native
