#include "vexa_client/net/tls_config.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>

#include "vexa_core/log.hpp"

namespace vexa_client::net::native {
namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct OpenSslFree {
  void operator()(void* memory) const { OPENSSL_free(memory); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

// The last OpenSSL error as text, and the queue emptied.
std::string openssl_error() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
  ERR_clear_error();
  return reason != nullptr ? reason : "неизвестная ошибка";
}

// One section of a PEM file: its label and its DER bytes.
struct PemSection {
  std::string label;
  std::string der;
};

enum class PemRead { Section, End, Broken };

// The next section of `bio`; End once no further "-----BEGIN" line is found,
// Broken when a section is malformed (bad base64, no end line...).
PemRead next_pem_section(BIO* bio, PemSection& section) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;
  if (PEM_read_bio(bio, &name, &header, &data, &length) != 1) {
    const unsigned long code = ERR_peek_last_error();
    if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
      ERR_clear_error();
      return PemRead::End;
    }
    return PemRead::Broken;
  }
  std::unique_ptr<char, OpenSslFree> name_owner(name);
  std::unique_ptr<char, OpenSslFree> header_owner(header);
  std::unique_ptr<unsigned char, OpenSslFree> data_owner(data);
  section.label = name;
  section.der.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return PemRead::Section;
}

bool is_certificate(std::string_view label) {
  return label == "CERTIFICATE" || label == "X509 CERTIFICATE" || label == "TRUSTED CERTIFICATE";
}

// The certificate of a section; a trusted one carries trust settings after it.
Certificate parse_certificate(const PemSection& section) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(section.der.data());
  const long length = static_cast<long>(section.der.size());
  X509* parsed = section.label == "TRUSTED CERTIFICATE" ? d2i_X509_AUX(nullptr, &bytes, length)
                                                         : d2i_X509(nullptr, &bytes, length);
  return Certificate(parsed);
}

// A root must at least parse and carry a public key that can be read.
std::expected<void, std::string> add_root(X509_STORE* store, const PemSection& section) {
  Certificate certificate = parse_certificate(section);
  if (!certificate) return std::unexpected(openssl_error());
  EVP_PKEY* key = X509_get0_pubkey(certificate.get());
  if (key == nullptr) return std::unexpected("открытый ключ не читается");
  if (X509_STORE_add_cert(store, certificate.get()) != 1) return std::unexpected(openssl_error());
  return {};
}

const char* environment_or(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The system's trusted roots: every certificate of its bundle file is added
// one by one, so that a broken one is skipped and the others still count;
// its hashed directory is searched on demand as well.
void add_system_roots(X509_STORE* store) {
  int added = 0;
  int skipped = 0;
  const char* bundle = environment_or(X509_get_default_cert_file_env(), X509_get_default_cert_file());
  if (Bio file{BIO_new_file(bundle, "r")}) {
    PemSection section;
    for (;;) {
      const PemRead read = next_pem_section(file.get(), section);
      if (read == PemRead::End) break;
      if (read == PemRead::Broken) {
        ++skipped;  // the rest of the file cannot be found again after a broken section
        break;
      }
      if (!is_certificate(section.label)) continue;
      add_root(store, section) ? ++added : ++skipped;
    }
  }
  if (X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir())) {
    X509_LOOKUP_add_dir(lookup, environment_or(X509_get_default_cert_dir_env(), X509_get_default_cert_dir()),
                        X509_FILETYPE_PEM);
  }
  ERR_clear_error();  // the system store's own errors are not the user's
  vexa_core::log::logger("vexa_client::net::native")
      ->debug("корневые сертификаты системы: добавлено {}, пропущено {}", added, skipped);
}

std::expected<void, std::string> add_extra_roots(X509_STORE* store, const std::string& pem) {
  Bio memory{BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))};
  if (!memory) return std::unexpected("не удалось разобрать сертификат: " + openssl_error());
  int certificates = 0;
  PemSection section;
  for (;;) {
    const PemRead read = next_pem_section(memory.get(), section);
    if (read == PemRead::End) break;
    if (read == PemRead::Broken) return std::unexpected("не удалось разобрать сертификат: " + openssl_error());
    if (!is_certificate(section.label)) continue;  // keys and the like
    if (auto added = add_root(store, section); !added) {
      return std::unexpected("сертификат не годится как корневой: " + added.error());
    }
    ++certificates;
  }
  if (certificates == 0) return std::unexpected("в файле доверенных сертификатов нет ни одного сертификата PEM");
  return {};
}

bool is_ip_address(std::string_view host) {
  // An IPv6 literal always has a colon; an IPv4 one is digits and dots only.
  if (host.find(':') != std::string_view::npos) return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

std::expected<TlsContext, std::string> make_tls_context(const std::optional<std::string>& extra_roots) {
  ERR_clear_error();
  TlsContext context(SSL_CTX_new(TLS_client_method()));
  if (!context) return std::unexpected("TLS: " + openssl_error());
  X509_STORE* store = SSL_CTX_get_cert_store(context.get());
  add_system_roots(store);
  if (extra_roots) {
    if (auto added = add_extra_roots(store, *extra_roots); !added) return std::unexpected(added.error());
  }
  if (SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(context.get(), TLS1_3_VERSION) != 1) {
    return std::unexpected("TLS: " + openssl_error());
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  return context;
}

bool bind_tls_to_host(SSL* session, std::string_view host) {
  const std::string name(host);
  X509_VERIFY_PARAM* check = SSL_get0_param(session);
  if (is_ip_address(name)) {
    // A server name is never an address, so none is sent; the certificate
    // must list the address itself.
    return X509_VERIFY_PARAM_set1_ip_asc(check, name.c_str()) == 1;
  }
  X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(session, name.c_str()) == 1 && X509_VERIFY_PARAM_set1_host(check, name.c_str(), 0) == 1;
}

}  // namespace vexa_client::net::native
