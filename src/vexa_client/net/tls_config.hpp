#pragma once
// The TLS client configuration of a secure game-server address: the trusted
// roots (the system's plus the extra certificates the player gave), TLS 1.2
// and 1.3 only, peer verification on. Plain OpenSSL types, so that this header
// stays free of the networking library.

#include <openssl/ssl.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_client::net::native {

struct TlsContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using TlsContext = std::unique_ptr<SSL_CTX, TlsContextFree>;

// The configuration, or the user's error text for a bad `extra_roots` (a PEM
// file's bytes) or a refused setting.
std::expected<TlsContext, std::string> make_tls_context(const std::optional<std::string>& extra_roots);

// Prepares one TLS session for `host`: sends it as the server name (for a DNS
// name) and makes the handshake fail unless the certificate is valid for it
// (a DNS name or an IP address). False when OpenSSL refused a setting.
bool bind_tls_to_host(SSL* session, std::string_view host);

}  // namespace vexa_client::net::native
