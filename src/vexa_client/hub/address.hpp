#pragma once
// Hub addresses ("http://" or "https://") taken apart for one exchange, and a
// game's slug made into one segment of a request path.

#include <expected>
#include <string>
#include <string_view>

namespace vexa_client::hub {

struct Target {
  bool secure = false;
  std::string host;         // name or address, without brackets
  std::string port;
  std::string host_header;  // as the address spells it, with the port when given
  std::string target;       // path and query
};

// The address taken apart, or "неверный адрес хаба: ..." for one that cannot
// go into a request line and a Host header as it is.
std::expected<Target, std::string> split_address(const std::string& url);

// The slug as one path segment: letters, digits and "-._~" as they are (so a
// usual slug goes out unchanged), every other byte percent-encoded. Refused:
// control characters, and the empty slug, "." and "..", which are not a
// segment of their own.
std::expected<std::string, std::string> path_segment(std::string_view slug);

}  // namespace vexa_client::hub
