#pragma once
// Certificates made at test time for TLS tests: a fresh certificate authority
// and a server certificate it signs, both with EC P-256 keys, so no key or
// certificate is ever stored in the tree.

#include <string>
#include <vector>

#include "vexa_client/support/test_game_server.hpp"

namespace vexa_client::testing {

struct TestPki {
  std::string ca_pem;            // the authority's certificate: what a client trusts
  std::string ca_key_pem;        // the authority's private key
  TlsIdentity server;            // the server's certificate (signed by the authority) and key
};

// An authority and a server certificate valid for `names`: each is an IP
// address ("127.0.0.1") or a DNS name ("localhost"), put into subjectAltName.
TestPki make_test_pki(const std::vector<std::string>& names);

}  // namespace vexa_client::testing
