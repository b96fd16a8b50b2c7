#pragma once
// A throw-away certificate authority and a server certificate signed by it,
// made at test time, for TLS test peers on 127.0.0.1.

#include <string>
#include <vector>

namespace vexa_test {

struct HubCertificates {
  std::string ca_pem;           // the authority's certificate: the client's extra root
  std::string server_cert_pem;  // the server's certificate, signed by the authority
  std::string server_key_pem;   // the server's private key
};

// The server certificate names `dns_names` and `ip_addresses` as subject
// alternative names.
HubCertificates make_hub_certificates(const std::vector<std::string>& dns_names,
                                      const std::vector<std::string>& ip_addresses);

}  // namespace vexa_test
