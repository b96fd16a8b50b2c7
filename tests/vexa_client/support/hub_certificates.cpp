/*
 * Generates, at run time, a self-signed P-256 authority and a server certificate signed by it, and
 * returns both certificates and the server's private key as PEM text. make_hub_certificates builds
 * the authority first, because the server's issuer name, authority key identifier and signature
 * all come from it. The helpers in the anonymous namespace create keys and bare certificates,
 * attach extensions through OpenSSL's configuration-string parser, and serialize through memory
 * BIOs. Every step guarded by check throws std::runtime_error when it fails.
 */
#include "vexa_client/support/hub_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace vexa_test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// A failed step becomes a std::runtime_error with the message "test certificate: " plus `what`,
// e.g. "test certificate: sign server".
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key() {
  // EVP_EC_gen returns null on failure, and check turns that into an exception, so a returned Key
  // is never empty.
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(key != nullptr, "key");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context hands the parser the issuer and the subject, which values such as "hash" and
  // "keyid" need in order to compute key identifiers.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  check(extension != nullptr, "extension");
  // Appended at the end (-1). X509_add_ext stores its own copy, so the parsed extension is freed
  // right after.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

Certificate new_certificate(EVP_PKEY* key, const char* common_name, long serial) {
  Certificate certificate(X509_new(), X509_free);
  // Version value 2 means X.509 v3, the version that carries extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Validity runs from an hour ago to a day ahead, so a slight clock difference cannot make the
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  // Only the subject is set here. Each caller sets the issuer itself: its own subject for the
  // authority, the authority's subject for the server.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  return certificate;
}

std::string pem_of(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The memory BIO's data is not null-terminated, so the size is passed explicitly, and the string
  // copies it before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // Written without a cipher or passphrase, so the server can load the key directly.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

HubCertificates make_hub_certificates(const std::vector<std::string>& dns_names,
                                      const std::vector<std::string>& ip_addresses) {
  auto ca_key = new_key();
  auto ca = new_certificate(ca_key.get(), "hub test authority", 1);
  // The issuer equals the subject, which makes the authority self-signed.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The "hash" subject key identifier is what the server's "keyid" authority key identifier copies
  // below.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign authority");

  auto server_key = new_key();
  auto server = new_certificate(server_key.get(), "hub test server", 2);
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  std::string names;
  for (const auto& dns : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  for (const auto& ip : ip_addresses) names += (names.empty() ? "IP:" : ",IP:") + ip;
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  // With both lists empty, the server certificate carries no subject alternative names.
  if (!names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, names);
  // Signed with the authority's key, which lets a client that trusts ca_pem accept the server.
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

  return HubCertificates{pem_of(ca.get()), pem_of(server.get()), pem_of(server_key.get())};
}

}  // namespace vexa_test
