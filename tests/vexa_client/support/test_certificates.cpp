/*
 * Builds a throwaway certificate authority and a server certificate it signs, both on fresh P-256
 * keys, and returns them as PEM strings. OpenSSL objects are owned by unique_ptr with small
 * deleters, so early returns free them. make_certificate fills in the common fields, add_extension
 * adds each v3 extension, and pem_of turns the finished objects into text. Failures are reported
 * as gtest failures rather than exceptions.
 */
#include "vexa_client/support/test_certificates.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <random>

namespace vexa_client::testing {
namespace {

// Deleters that let unique_ptr own OpenSSL objects and free them on every return path.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// Copies the whole contents of a memory BIO; the BIO still owns the bytes, so the copy must be
// made before the BIO is freed.
std::string drain(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(X509* certificate) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), certificate);
  return drain(bio.get());
}

std::string pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase are given, so the key is written as unencrypted PEM.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return drain(bio.get());
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer is put in the context because extensions such as authorityKeyIdentifier are
  // computed from the issuer certificate.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  // A refused value fails the test but leaves the certificate without that extension instead of
  // stopping the build.
  if (extension == nullptr) {
    ADD_FAILURE() << "test certificate extension refused: " << value;
    return;
  }
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// An unsigned certificate for `key` named `common_name`, issued by `issuer`
// (itself when null), valid from an hour ago for a day.
Certificate make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, long serial) {
  Certificate certificate(X509_new());
  // The version field is zero-based, so 2 means X.509 v3, which extensions require.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
  return certificate;
}

}  // namespace

TestPki make_test_pki(const std::vector<std::string>& names) {
  // For example, a draw of 1000 gives the authority serial 1001 and the server serial 1002.
  long serial = static_cast<long>(std::random_device{}() & 0xFFFFFF);  // distinct per authority
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  if (!ca_key || !server_key) {
    ADD_FAILURE() << "no EC key for a test certificate";
    // An empty TestPki is returned after the failure is recorded.
    return {};
  }
  Certificate ca = make_certificate(ca_key.get(), "Test authority", nullptr, ++serial);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Added before the server's authorityKeyIdentifier keyid, which is taken from this extension of
  // the issuer.
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signed only after every extension is in place, since the signature covers them.
  X509_sign(ca.get(), ca_key.get(), EVP_sha256());

  Certificate server = make_certificate(server_key.get(), "Test game server", ca.get(), ++serial);
  std::string alternatives;
  for (const auto& name : names) {
    const bool address = name.find_first_not_of("0123456789.") == std::string::npos || name.find(':') != std::string::npos;
    if (!alternatives.empty()) alternatives += ",";
    alternatives += (address ? "IP:" : "DNS:") + name;
  }
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  // With no names, no subjectAltName is added at all.
  if (!alternatives.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, alternatives);
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  X509_sign(server.get(), ca_key.get(), EVP_sha256());

  return TestPki{pem_of(ca.get()), pem_of(ca_key.get()), TlsIdentity{pem_of(server.get()), pem_of(server_key.get())}};
}

}  // namespace vexa_client::testing
