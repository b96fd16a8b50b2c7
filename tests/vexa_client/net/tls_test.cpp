// Secure addresses: the server's certificate must chain to a trusted root and
// name the host connected to; the extra roots are read only for them. And no
// log record ever carries what a connection carries.

#include <gtest/gtest.h>

#include "vexa_client/net/connection.hpp"
#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_client/support/scripted_link.hpp"
#include "vexa_client/support/test_certificates.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_client::net {
namespace {

using namespace polling;
using vexa_client::testing::Conversation;
using vexa_client::testing::make_test_pki;
using vexa_client::testing::open_link;
using vexa_client::testing::Opening;
using vexa_client::testing::ServerOptions;
using vexa_client::testing::TestGameServer;
namespace step = vexa_client::testing::step;

// Starts a TLS server with `identity` that accepts one conversation and echoes what it receives.
std::unique_ptr<TestGameServer> echo_server(const vexa_client::testing::TlsIdentity& identity) {
  return TestGameServer::start_scripted({Conversation{Opening::Accept, {step::Echo{}}}}, ServerOptions{identity});
}

TEST(TlsTest, ConnectsOnlyWhenTheCertificateChainsToATrustedRootAndNamesTheHost) {
  // Thread count before the cases, so the end can check that every case's network thread has
  // ended.
  const std::size_t before = network_threads();
  struct Case {
    const char* name;
    std::vector<std::string> certificate_names;
    std::string host;
    bool authority_trusted;
    bool connects;
  };
  // Only the first two cases should connect: the host must be one of the certificate's names, and
  // its authority must be the one trusted.
  const Case cases[] = {
      {"address in the certificate", {"127.0.0.1", "localhost"}, "127.0.0.1", true, true},
      {"name in the certificate", {"127.0.0.1", "localhost"}, "localhost", true, true},
      {"address not in the certificate", {"other.test"}, "127.0.0.1", true, false},
      {"name not in the certificate", {"127.0.0.1"}, "localhost", true, false},
      {"authority not trusted", {"127.0.0.1"}, "127.0.0.1", false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto pki = make_test_pki(test.certificate_names);
    // A second test PKI with the same names but its own authority; trusting its root instead of
    // `pki`'s makes the server's chain fail even though every name matches.
    const auto stranger = make_test_pki(test.certificate_names);
    vexa_client::testing::LinkOptions options{ServerOptions{pki.server}};
    options.connect.tls_ca = test.authority_trusted ? pki.ca_pem : stranger.ca_pem;
    options.host = test.host;
    auto link = open_link({Conversation{Opening::Accept, {step::Echo{}}}}, options);
    ASSERT_TRUE(link);
    auto& [server, connection] = *link;
    // The address as written with this case's host, which the expected failure reason quotes.
    const std::string address = server->address_with_host(test.host);
    // Sent before the connection is up: on success it comes back as the echoed `Data` after
    // `Connected`, on failure the server must receive nothing.
    connection.send({3, 1, 4});
    if (test.connects) {
      const auto events = poll_count(connection, 2);
      ASSERT_EQ(described(events), (std::vector<std::string>{"Connected", "Data[3]"}));
      EXPECT_EQ(std::get<Data>(events[1]).bytes, (native::Bytes{3, 1, 4}));
    } else {
      // A refused handshake shows up as a lone `Closed`, with no `Connected` before it.
      const auto events = poll_until_closed(connection);
      ASSERT_EQ(events.size(), 1U) << ::testing::PrintToString(described(events));
      const std::string reason = std::get<Closed>(events[0]).reason;
      EXPECT_TRUE(reason.starts_with("не удалось подключиться к " + address + ": ")) << reason;
      // No message bytes reached the server when verification failed.
      EXPECT_EQ(server->received().size(), 0U);
    }
  }
  // Each dropped handle's thread still holds its TLS stream until it ends.
  EXPECT_TRUE(network_threads_drop_to(before, 3s));
}

TEST(TlsTest, ExtraRootsAreReadOnlyForSecureAddressesAndBadOnesAreRefused) {
  const std::size_t before = network_threads();
  const auto pki = make_test_pki({"127.0.0.1"});
  struct Case {
    const char* name;
    const char* address;
    std::optional<std::string> tls_ca;
    std::string error_prefix;  // empty: connect succeeds
  };
  // Port 1 is never reached here: these cases only check what `connect` decides from the address
  // scheme and the extra roots before any network step, so success means a handle was made.
  const Case cases[] = {
      {"plain address ignores bytes that are not PEM", "ws://127.0.0.1:1", std::string("\x00\xFF не PEM", 9), ""},
      {"secure address without extra roots", "wss://127.0.0.1:1", std::nullopt, ""},
      {"secure address with the authority", "wss://127.0.0.1:1", pki.ca_pem + pki.server.key_pem, ""},
      {"only a private key", "wss://127.0.0.1:1", pki.ca_key_pem,
       "в файле доверенных сертификатов нет ни одного сертификата PEM"},
      {"no PEM at all", "wss://127.0.0.1:1", std::string("просто текст"),
       "в файле доверенных сертификатов нет ни одного сертификата PEM"},
      {"broken base64", "wss://127.0.0.1:1",
       std::string("-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"),
       "не удалось разобрать сертификат: "},
      {"certificate bytes that are no certificate", "wss://127.0.0.1:1",
       pki.ca_pem + "-----BEGIN CERTIFICATE-----\nAAECAwQF\n-----END CERTIFICATE-----\n",
       "сертификат не годится как корневой: "},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ConnectOptions options;
    options.tls_ca = test.tls_ca;
    auto connection = native::Connection::connect(test.address, options);
    if (test.error_prefix.empty()) {
      EXPECT_TRUE(connection) << connection.error();
    } else {
      ASSERT_FALSE(connection);
      EXPECT_TRUE(connection.error().starts_with(test.error_prefix)) << connection.error();
      // Prefixes ending in ": " expect the parser's own error text to follow them.
      if (test.error_prefix.ends_with(": ")) {
        EXPECT_GT(connection.error().size(), test.error_prefix.size()) << "the reader's own error follows";
      }
    }
  }
  // Each handle made above runs a network thread that must end once the handle is dropped.
  EXPECT_TRUE(network_threads_drop_to(before, 3s));
}

TEST(TlsTest, NoLogRecordCarriesTheBytesOfAMessage) {
  const std::size_t before = network_threads();
  // The capture is set up before the connection, so it sees every record that connection's thread
  // writes.
  vexa_client::testing::LogCapture capture;
  const auto pki = make_test_pki({"127.0.0.1"});
  auto server = echo_server(pki.server);
  ASSERT_TRUE(server);
  ConnectOptions options;
  options.tls_ca = pki.ca_pem;
  // Distinctive token and ticket strings, so a leak shows up as a plain substring match in the
  // captured records.
  const std::string token = "токен-7f3a9c1e5b";
  const std::string ticket = "билет-2d8e4f6a0c";
  vexa_net::ClientMsg hello{vexa_net::ClientMsg::Hello{vexa_net::PROTOCOL, "Игрок", "kubiki", token, ticket}};
  const auto bytes = vexa_net::encode_client_msg(hello).value();
  {
    // The connection lives in this inner scope, so its handle is dropped before the server stops.
    auto connection = native::Connection::connect(server->address(), options);
    ASSERT_TRUE(connection) << connection.error();
    connection->send(bytes);
    // The echo must come back as one message of exactly the size sent.
    ASSERT_EQ(described(poll_count(*connection, 2)), (std::vector<std::string>{"Connected", "Data[" + std::to_string(bytes.size()) + "]"}));
  }
  server->stop();
  // The thread logs until it ends; the capture must have seen all of it.
  ASSERT_TRUE(network_threads_drop_to(before, 3s));
  // Proves the capture saw this connection's TLS setup, so the absence checks below are not
  // passing on an empty capture.
  EXPECT_TRUE(capture.contains("корневые сертификаты системы: добавлено")) << "the capture must see this connection's records";
  EXPECT_FALSE(capture.contains(token));
  EXPECT_FALSE(capture.contains(ticket));
  // The whole encoded message as raw bytes, not only its text fields.
  EXPECT_FALSE(capture.contains(std::string(bytes.begin(), bytes.end())));
}

}  // namespace
}  // namespace vexa_client::net
