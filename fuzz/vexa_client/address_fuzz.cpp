// Game-server addresses, hub addresses and game slugs from raw bytes, as a
// hub ticket, the environment or a hub listing could give them. The first
// byte picks which. Whatever is accepted must be safe to put on the wire as
// it is: a host, a port of 1-65535 in canonical digits, a request target that
// starts with '/', and no byte in the request line or Host header that is a
// control byte, a space, DEL or beyond ASCII.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vexa_client/hub/address.hpp"
#include "vexa_client/net/address.hpp"
#include "vexa_client/written_address.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool wire_safe(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

bool canonical_port(std::string_view port) {
  if (port.empty() || port.size() > 5 || port.front() == '0') return false;
  unsigned long value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

void check_connection(std::string_view host, std::string_view port, std::string_view target, std::string_view host_header) {
  require(!host.empty() && wire_safe(host));
  require(canonical_port(port));
  require(target.starts_with('/') && wire_safe(target));
  require(!host_header.empty() && wire_safe(host_header));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void check_game_server(std::string_view address) {
  auto target = vexa_client::net::native::parse_address(address);
  if (!target) return;
  check_connection(target->host, target->port, target->path, target->host_header);
}

void check_hub(const std::string& address) {
  auto target = vexa_client::hub::split_address(address);
  if (!target) return;
  check_connection(target->host, target->port, target->target, target->host_header);
}

// An accepted slug is one segment that decodes back to the slug, and the
// request addresses built with it read back with exactly that path.
void check_slug(std::string_view slug) {
  auto segment = vexa_client::hub::path_segment(slug);
  if (!segment) return;
  require(!segment->empty() && *segment != "." && *segment != "..");
  std::string decoded;
  for (std::size_t at = 0; at < segment->size(); ++at) {
    const char c = (*segment)[at];
    if (c == '%') {
      require(at + 2 < segment->size());
      const int high = hex_value((*segment)[at + 1]);
      const int low = hex_value((*segment)[at + 2]);
      require(high >= 0 && low >= 0);
      decoded += static_cast<char>(high * 16 + low);
      at += 2;
      continue;
    }
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    require(unreserved);
    decoded += c;
  }
  require(decoded == slug);
  const std::string base = "https://hub.example:8443";
  for (const std::string& path : {"/api/desktop/play/" + *segment, "/api/games/" + *segment + "/play"}) {
    auto target = vexa_client::hub::split_address(base + path);
    if (base.size() + path.size() > vexa_client::longest_address) {
      require(!target);  // too long for any address
      continue;
    }
    require(target && target->target == path && target->host_header == "hub.example:8443");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      check_game_server(text);
      break;
    case 1:
      check_hub(text);
      break;
    default:
      check_slug(text);
      break;
  }
  return 0;
}
