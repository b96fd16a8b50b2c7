/*
 * Turns a game-server address into a Target. The text is checked as written, then parsed as a URI
 * and checked again against that reading, and only "ws" or "wss" is accepted. The host loses IPv6
 * brackets, and the port falls back to 443 or 80.
 */
#include "vexa_client/net/address.hpp"

#include <boost/url/parse.hpp>

#include "vexa_client/written_address.hpp"

namespace vexa_client::net::native {

std::expected<Target, std::string> parse_address(std::string_view address) {
  auto bad_address = [](std::string_view reason) { return std::unexpected("неверный адрес (" + std::string(reason) + ")"); };
  auto written = check_written_address(address);
  if (!written) return bad_address(written.error());
  auto url = boost::urls::parse_uri(address);
  if (!url) return bad_address(unreadable_address);
  Target target;
  // Security is judged from the raw text's prefix, so any other scheme falls to the "ws" check
  // below.
  target.secure = address.starts_with("wss://");
  if (!target.secure && url->scheme() != "ws") return std::unexpected(std::string("адрес не начинается с ws:// или wss://"));
  if (url->host_type() == boost::urls::host_type::ipv6) {
    target.host = url->host_ipv6_address().to_string();
  } else {
    target.host = url->host_address();
  }
  if (target.host.empty()) return std::unexpected(std::string("в адресе нет сервера"));
  if (auto read = check_reading(*written, *url); !read) return bad_address(read.error());
  target.host_header = written->host_and_port;
  target.port = written->port ? std::string(*written->port) : (target.secure ? "443" : "80");
  target.path = url->encoded_path().empty() ? "/" : std::string(url->encoded_path());
  if (url->has_query()) target.path.append("?").append(std::string_view(url->encoded_query()));
  return target;
}

}  // namespace vexa_client::net::native
