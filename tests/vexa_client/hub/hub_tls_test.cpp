// HTTPS to the hub: the peer must chain to a trusted root (the system's or
// one from VEXA_TLS_CA) and name the host the client asked for.

#include <gtest/gtest.h>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace vexa_client::hub {
namespace {

using vexa_test::HubReply;
using vexa_test::TestHub;

const vexa_client::testing::TestPki& loopback_certificates() {
  static const auto certificates = vexa_client::testing::make_test_pki({"localhost", "127.0.0.1"});
  return certificates;
}

std::vector<HubReply> one_game() { return {HubReply{200, "[" + vexa_test::listing_json("a") + "]"}}; }

TEST(HubTls, TrustedRootAndMatchingAddressSucceed) {
  TestHub server(loopback_certificates());
  server.script("GET", "/api/games", one_game());
  auto games = Hub(server.base(), Auth{}, loopback_certificates().ca_pem).games();
  ASSERT_TRUE(games) << games.error();
  EXPECT_EQ(games->size(), 1u);
}

TEST(HubTls, PeersThatCannotBeTrustedAreRefused) {
  // Signed by an authority the client does not know.
  TestHub unknown(loopback_certificates());
  unknown.script("GET", "/api/games", one_game());
  auto untrusted = Hub(unknown.base(), Auth{}, std::nullopt).games();
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().rfind("TLS: ", 0), 0u) << untrusted.error();

  // Trusted authority, but the certificate names another host.
  const auto elsewhere = vexa_client::testing::make_test_pki({"hub.example", "10.1.2.3"});
  TestHub misnamed(elsewhere);
  misnamed.script("GET", "/api/games", one_game());
  auto wrong_name = Hub(misnamed.base(), Auth{}, elsewhere.ca_pem).games();
  ASSERT_FALSE(wrong_name);
  EXPECT_EQ(wrong_name.error().rfind("TLS: ", 0), 0u) << wrong_name.error();
  EXPECT_TRUE(unknown.requests().empty());
  EXPECT_TRUE(misnamed.requests().empty());
}

TEST(HubTls, UnreadableBundleIsReportedBeforeAnyRequest) {
  TestHub server;
  for (const std::string bundle : {"", "not a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}) {
    auto games = Hub(server.base(), Auth{}, bundle).games();
    ASSERT_FALSE(games);
    EXPECT_EQ(games.error().rfind("VEXA_TLS_CA: ", 0), 0u) << games.error();
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vexa_client::hub
