// Hub addresses (VEXA_HUB and the paths put after it) and game slugs as they
// go into hub requests: the connection, request target and Host header, or
// the error for text that must not reach the wire as it is.

#include "vexa_client/hub/address.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/support/address_rows.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using vexa_client::testing::AddressRow;
using vexa_client::testing::expect_rows;
using vexa_test::HubReply;
using vexa_test::listing_json;
using vexa_test::TestHub;

// "scheme host port target Host: header" for an address, the error text for a refusal.
std::string outcome(const std::string& url) {
  // split_address gives either the parts or an error text; turning both into one string lets a
  // single table hold accepted and refused addresses side by side.
  auto target = split_address(url);
  if (!target) return target.error();
  return (target->secure ? "https " : "http ") + target->host + " " + target->port + " " + target->target +
         " Host: " + target->host_header;
}

TEST(HubAddress, IsTakenApartOrRefusedAsWritten) {
  // This prefix is shared by every refusal; most rows expect exactly this text, and the last two
  // rows add a reason after it.
  const std::string bad = "неверный адрес хаба: ";
  const std::string longest_path(2048 - std::string("http://h/").size(), 'p');
  const AddressRow rows[] = {
      {"plain, default port", "http://h/api/games", "http h 80 /api/games Host: h"},
      {"secure, default port", "https://hub.example", "https hub.example 443 / Host: hub.example"},
      {"scheme in capitals", "HTTPS://H:8443/x", "https H 8443 /x Host: H:8443"},
      {"lowest port", "http://h:1/x", "http h 1 /x Host: h:1"},
      {"highest port", "http://h:65535/x", "http h 65535 /x Host: h:65535"},
      {"IPv6 literal", "http://[::1]:8080/a", "http ::1 8080 /a Host: [::1]:8080"},
      {"IPv6 default port", "https://[2001:db8::1]/a", "https 2001:db8::1 443 /a Host: [2001:db8::1]"},
      {"user information stays out of Host", "http://user:secret@h:81/x", "http h 81 /x Host: h:81"},
      {"query", "http://h/x?a=1&b=%20", "http h 80 /x?a=1&b=%20 Host: h"},
      {"query without a path", "http://h?q", "http h 80 /?q Host: h"},
      {"escapes stay escaped", "http://h/a%2Fb%0D", "http h 80 /a%2Fb%0D Host: h"},
      {"longest address", "http://h/" + longest_path, "http h 80 /" + longest_path + " Host: h"},

      {"letters for the port", "http://h:x/y", bad},
      {"letters after the port", "http://127.0.0.1:8080abc/api/games", bad},
      {"port 0", "http://h:0/", bad},
      {"port 65536", "http://h:65536/", bad},
      {"leading zero", "http://h:080/", bad},
      {"empty port", "http://h:/x", bad},
      {"second colon", "http://h:1:2/", bad},
      {"text after an IPv6 literal", "http://[::1]x/", bad},
      {"fifth number after IPv4", "http://1.2.3.4.5/api/games", bad},
      {"two user parts", "http://a@b@h/", bad},
      {"port of 70,000 leading zeros", "http://h:" + std::string(70'000, '0') + "80/", bad},
      {"one byte too long", "http://h/" + longest_path + "p", bad},
      {"space", "http://h/a b", bad},
      {"line break", "http://h/x\r\nX-Evil: 1", bad},
      {"DEL", "http://h/\x7f", bad},
      {"UTF-8", "http://h/игра", bad},
      {"escaped NUL in the host", "http://localhost%00.example/", bad},
      {"fragment", "http://h/x#part", bad},
      {"empty query and fragment", "http://h/x?#", bad},

      {"other scheme", "ftp://h/", "неверный адрес хаба: схема \"ftp\" не http и не https"},
      {"no host", "http:///x", "неверный адрес хаба: нет имени узла"},
  };
  expect_rows(rows, bad, outcome);
}

TEST(HubAddress, BaseWithLettersAfterThePortSendsNothing) {
  TestHub server;
  // The server answers the target a lenient parser would build from the "abc" after the port, so a
  // wrong acceptance would show up as a recorded request instead of a refusal.
  server.script("GET", "/abc/api/games", {HubReply{200, "[]"}});
  // The base glues letters straight after the test hub's real port.
  const Hub hub("http://127.0.0.1:" + std::to_string(server.port()) + "abc", Auth{}, std::nullopt);
  auto games = hub.games();
  ASSERT_FALSE(games);
  EXPECT_THAT(games.error(), ::testing::StartsWith("неверный адрес хаба: "));
  // The refusal comes before any connection, since the server saw no request.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HubSlug, UsualSlugsGoOutUnchangedAndOthersStayOneSegment) {
  // Letters, digits, '-', '_', '.' and '~' pass as they are, and only the exact slugs "." and ".."
  // are special, so "..." and ".hidden" stay. '/', '?', ' ', '#' and '%' are percent-encoded, so
  // "a/../b" cannot add path levels, and each UTF-8 byte is encoded on its own, "и" becoming
  // %D0%B8.
  const std::pair<const char*, const char*> encoded[] = {
      {"collect", "collect"},
      {"My-Game_2.0~beta", "My-Game_2.0~beta"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"a/../b?c d#e", "a%2F..%2Fb%3Fc%20d%23e"},
      {"50%", "50%25"},
      {"игра", "%D0%B8%D0%B3%D1%80%D0%B0"},
  };
  for (const auto& [slug, segment] : encoded) {
    auto got = path_segment(slug);
    ASSERT_TRUE(got) << slug << ": " << got.error();
    EXPECT_EQ(*got, segment);
  }
  // An empty slug, "." and ".." would leave an empty segment or move the path up, so they are
  // refused by name; tab, DEL and NUL share one control-character error.
  const std::pair<std::string, const char*> refused[] = {
      {"", "имя игры \"\" не может быть частью адреса хаба"},
      {".", "имя игры \".\" не может быть частью адреса хаба"},
      {"..", "имя игры \"..\" не может быть частью адреса хаба"},
      {"a\tb", "в имени игры управляющие символы"},
      {"a\x7f", "в имени игры управляющие символы"},
      {std::string("a\0b", 3), "в имени игры управляющие символы"},
  };
  for (const auto& [slug, error] : refused) {
    auto got = path_segment(slug);
    // The message is streamed only when the assertion fails, that is when got holds a value, so
    // *got is read only when there is one.
    ASSERT_FALSE(got) << slug << " became " << *got;
    EXPECT_EQ(got.error(), error);
  }
}

TEST(HubSlug, ParentFolderSlugFromTheListingSendsNoPlayRequest) {
  TestHub server;
  // The listing itself offers "..", so the slug passes the published-games check and the refusal
  // must come from turning it into a path segment.
  server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("..") + "]"}});
  Limits limits;
  limits.request = 2000ms;
  const Hub hub(server.base(), Auth{Auth::Device{"device-token"}}, std::nullopt, limits);
  auto ticket = hub.ticket("..");
  ASSERT_FALSE(ticket);
  EXPECT_EQ(ticket.error(), "имя игры \"..\" не может быть частью адреса хаба");
  ASSERT_EQ(server.requests().size(), 1u);  // the listing only
  // That one request is the listing; no play request was attempted.
  EXPECT_EQ(server.requests()[0].target, "/api/games");
}

}  // namespace
}  // namespace vexa_client::hub
