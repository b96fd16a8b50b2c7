#pragma once
// What every address the client is handed must be as written
// (vexa_core/written_address.hpp, the check the log shares), and how the URL
// parser must then have read it. Boost.URL 1.81 takes letters after a port,
// or a fifth number after an IPv4 address, as the start of the path, and
// whatever it lets through ends up in a request line and a Host header.

#include <expected>
#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

#include "vexa_core/written_address.hpp"

namespace vexa_client {

using vexa_core::check_written_address;
using vexa_core::is_port;
using vexa_core::is_visible_ascii;
using vexa_core::longest_address;
using vexa_core::WrittenAuthority;

// The reason for an address the URL parser refuses after these checks
// passed (a bad %-escape, a second '@' in the host...): its own words are
// internal English.
inline constexpr std::string_view unreadable_address = "не разбирается как адрес URL";

// Checks that the URL parser read `url` the way it is written: the same host
// and port (Boost.URL 1.81 may end the host early and start the path with the
// rest), a path that begins with '/' when there is one, and a decoded host of
// visible ASCII only (an escaped NUL would cut the looked-up name short).
std::expected<void, std::string> check_reading(const WrittenAuthority& written, const boost::urls::url_view& url);

}  // namespace vexa_client
