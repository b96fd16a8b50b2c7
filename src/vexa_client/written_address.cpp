/*
 * Checks a parsed URL against how its authority was written: the parsed host and port must equal
 * the written text, any path must start with '/', and the decoded host may hold only visible ASCII
 * bytes.
 */
#include "vexa_client/written_address.hpp"

#include <fmt/format.h>

namespace vexa_client {

std::expected<void, std::string> check_reading(const WrittenAuthority& written, const boost::urls::url_view& url) {
  const auto path = url.encoded_path();
  if (url.encoded_host_and_port() != written.host_and_port || (!path.empty() && !path.starts_with('/'))) {
    return std::unexpected(std::string("имя узла и порт читаются неоднозначно"));
  }
  const std::string host = url.host_address();
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_visible_ascii(byte)) return std::unexpected(fmt::format("в имени узла недопустимый байт 0x{:02X}", byte));
  }
  return {};
}

}  // namespace vexa_client
