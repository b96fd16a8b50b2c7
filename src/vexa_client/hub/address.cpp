/*
 * Turns a written hub address into the parts of an HTTP request, and a game name into one escaped
 * path segment. split_address checks the text as written, parses it with Boost.URL and accepts
 * only http or https. It takes the port from the text or from the scheme's default. path_segment
 * percent-escapes every byte outside the unreserved set. Both return failures as error text rather
 * than throwing.
 */
#include "vexa_client/hub/address.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include "vexa_client/written_address.hpp"

namespace vexa_client::hub {

std::expected<Target, std::string> split_address(const std::string& url) {
  auto bad_address = [](std::string_view reason) { return std::unexpected(fmt::format("неверный адрес хаба: {}", reason)); };
  auto written = check_written_address(url);
  if (!written) return bad_address(written.error());
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed) return bad_address(unreadable_address);
  Target target;
  if (parsed->scheme_id() == boost::urls::scheme::https) {
    target.secure = true;
  } else if (parsed->scheme_id() != boost::urls::scheme::http) {
    return std::unexpected(fmt::format("неверный адрес хаба: схема \"{}\" не http и не https",
                                       std::string_view(parsed->scheme())));
  }
  target.host = parsed->host_address();
  if (target.host.empty()) return std::unexpected("неверный адрес хаба: нет имени узла");
  if (auto read = check_reading(*written, *parsed); !read) return bad_address(read.error());
  // Without a written port, the scheme picks it: an https address gives "443" and an http one
  // gives "80".
  target.port = written->port ? std::string(*written->port) : (target.secure ? "443" : "80");
  target.host_header = written->host_and_port;
  target.target = std::string(parsed->encoded_target());
  // An empty target becomes "/", and a target that does not start with a slash gets one, so the
  // request always names an absolute path.
  if (target.target.empty() || target.target.front() != '/') target.target.insert(target.target.begin(), '/');
  return target;
}

std::expected<std::string, std::string> path_segment(std::string_view slug) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // No segment at all, or one that servers and URL libraries resolve as "this"
  // or "the parent" folder, escaped ("%2E%2E") or not: the request would go
  // to another path.
  if (slug.empty() || slug == "." || slug == "..") {
    return std::unexpected(fmt::format("имя игры \"{}\" не может быть частью адреса хаба", slug));
  }
  std::string segment;
  segment.reserve(slug.size());
  // Each byte is kept or escaped on its own, so a multi-byte UTF-8 character becomes several %XX
  // triples. Dots pass unescaped, which is why "." and ".." on their own were refused above.
  for (const char c : slug) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::unexpected("в имени игры управляющие символы");
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '~' || byte == '.';
    if (unreserved) {
      segment += c;
    } else {
      segment += '%';
      // The high nibble comes first, then the low one: a space (0x20) becomes "%20".
      segment += hex[byte >> 4];
      segment += hex[byte & 0x0F];
    }
  }
  return segment;
}

}  // namespace vexa_client::hub
