// The hub client against a real test hub on 127.0.0.1: every route's replies,
// the request each operation sends, the overall deadline and TLS checks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using vexa_test::HubReply;
using vexa_test::listing_json;
using vexa_test::TestHub;

// These short limits keep retrying tests quick; longest_retry caps any wait a 202 asks for, which
// HugeRetryWaitIsCapped measures at 50 ms.
Limits quick() {
  Limits limits;
  limits.request = 2000ms;
  limits.default_retry = 20ms;
  limits.longest_retry = 50ms;
  return limits;
}

// With the guest identity, the ticket request carries the player token and name in a JSON body and
// sends no authorization header.
Hub guest(const TestHub& server, Limits limits = quick()) {
  return Hub(server.base(), Auth{Auth::Guest{"player-token", "Ёж"}}, std::nullopt, limits);
}

// With the device identity, the token goes out as a Bearer header and play uses the desktop route
// with a JSON null body.
Hub device(const TestHub& server, Limits limits = quick()) {
  return Hub(server.base(), Auth{Auth::Device{"nbd_secret"}}, std::nullopt, limits);
}

TEST(HubClient, BaseLosesEveryTrailingSlash) {
  // Every trailing slash is stripped, so paths appended later start with a single '/'.
  EXPECT_EQ(Hub("http://h///", Auth{}, std::nullopt).base, "http://h");
  EXPECT_EQ(Hub("http://h", Auth{}, std::nullopt).base, "http://h");
}

TEST(HubClient, ListingRepliesAndFailures) {
  TestHub server;
  // One reply is used per call, in order: a good two-entry listing, an entry without players, a
  // 503, and a body that is not JSON.
  server.script("GET", "/api/games",
                {HubReply{200, "[" + listing_json("a") + "," + listing_json("b", 24) + "]"},
                 HubReply{200, R"([{"slug":"a","title":"A","max":3}])"}, HubReply{503, "busy"},
                 HubReply{200, "not json"}});
  auto games = guest(server).games();
  ASSERT_TRUE(games) << games.error();
  ASSERT_EQ(games->size(), 2u);
  EXPECT_EQ((*games)[1].protocol, std::optional<std::uint16_t>(24));
  // The second reply lacks the required players field, so the whole listing is unreadable and only
  // the error prefix is fixed.
  EXPECT_EQ(guest(server).games().error().rfind("список игр: ", 0), 0u);
  EXPECT_EQ(guest(server).games().error(), "список игр: хаб ответил 503 Service Unavailable");
  EXPECT_EQ(guest(server).games().error().rfind("список игр: ", 0), 0u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "GET");
  // Listings go out with no authorization header.
  EXPECT_FALSE(requests[0].header("authorization"));
}

TEST(HubClient, OneDeadlineCoversTheWholeExchange) {
  TestHub server;
  const std::string body = "[" + listing_json("a") + "]";
  // The first two replies are each held back 3 s, the first before its status and the second
  // inside its body; the third reply comes at once.
  server.script("GET", "/api/games",
                {HubReply{200, body, {}, 3000ms}, HubReply{200, body, {}, 0ms, 3000ms}, HubReply{200, body}});
  Limits limits = quick();
  // With 150 ms for the whole exchange, the 1500 ms bounds below tell a deadline that cut in apart
  // from one that waited out the 3 s hold.
  limits.request = 150ms;
  auto start = std::chrono::steady_clock::now();
  auto before_status = guest(server, limits).games();
  ASSERT_FALSE(before_status);
  // When no status arrives within the deadline, the hub is reported as unreachable.
  EXPECT_EQ(before_status.error().rfind("хаб недоступен: ", 0), 0u) << before_status.error();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  // A status in time but a body that trickles past the limit is a body failure.
  start = std::chrono::steady_clock::now();
  auto mid_body = guest(server, limits).games();
  ASSERT_FALSE(mid_body);
  EXPECT_EQ(mid_body.error().rfind("список игр: ", 0), 0u) << mid_body.error();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  // The prompt third reply still succeeds, so the failures above came from the held replies.
  EXPECT_TRUE(guest(server, limits).games());
}

TEST(HubClient, UnreachableHub) {
  std::string base;
  {
    TestHub gone;
    // The base outlives its server, so it names a loopback port where nothing listens any more.
    base = gone.base();
  }
  auto games = Hub(base, Auth{}, std::nullopt, quick()).games();
  ASSERT_FALSE(games);
  EXPECT_EQ(games.error().rfind("хаб недоступен: ", 0), 0u) << games.error();
  TestHub server;
  // Here the hub accepts the connection, so whatever goes wrong with this reply must be reported
  // as something other than an unreachable hub.
  server.script("GET", "/api/games", {HubReply{200, "", {}, 0ms, 0ms, true}});
  auto closed = guest(server).games();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().find("хаб недоступен"), std::string::npos) << closed.error();
}

TEST(HubClient, WhoAmI) {
  TestHub server;
  // Five replies serve five calls: an empty nick with an email, a 401, two 500s with different
  // bodies, and a 200 body that cannot be read.
  server.script("GET", "/api/desktop/me",
                {HubReply{200, R"({"user":{"nick":"","email":"e@x"}})"}, HubReply{401, ""},
                 HubReply{500, R"({"user":{"nick":"impostor"}})"}, HubReply{500, "oops"},
                 HubReply{200, "oops"}});
  const Hub hub = guest(server);
  // With the nick empty, the email "e@x" becomes the name.
  EXPECT_EQ(hub.who("nbd_tok").value(), "e@x");
  EXPECT_EQ(hub.who("nbd_tok").error(), sign_in_again);
  // A failing hub never names a user, whatever its body says.
  EXPECT_EQ(hub.who("nbd_tok").error(), "кто я: хаб ответил 500 Internal Server Error");
  EXPECT_EQ(hub.who("nbd_tok").error(), "кто я: хаб ответил 500 Internal Server Error");
  EXPECT_EQ(hub.who("nbd_tok").error().rfind("кто я: ", 0), 0u);
  // The token passed to who travels as a Bearer header.
  EXPECT_EQ(server.requests()[0].header("authorization"), std::optional<std::string>("Bearer nbd_tok"));
}

TEST(HubClient, SignOut) {
  TestHub server;
  // Both 204 and 200 count as signed out; only the 403 fails.
  server.script("POST", "/api/desktop/logout", {HubReply{204, ""}, HubReply{200, "{}"}, HubReply{403, "no"}});
  const Hub hub = guest(server);
  EXPECT_TRUE(hub.sign_out("nbd_tok"));
  EXPECT_TRUE(hub.sign_out("nbd_tok"));
  EXPECT_EQ(hub.sign_out("nbd_tok").error(), "выход: хаб ответил 403 Forbidden");
  const auto first = server.requests()[0];
  EXPECT_EQ(first.header("authorization"), std::optional<std::string>("Bearer nbd_tok"));
  // Sign-out sends the token in the header and an empty body.
  EXPECT_EQ(first.body, "");
}

struct TicketCase {
  const char* name;
  std::vector<HubReply> replies;
  std::string expected;  // "ws://..|ticket" for success, else the error
  // This field gives how many POSTs to the play route the case must cause.
  std::size_t play_requests;
};

TEST(HubClient, TicketReplies) {
  // In "202 then 200", a 202 with an empty body is retried just like one with a wait of 0, so
  // three play requests go out. In "ten 202", ten requests are expected before the client gives up
  // with the not-ready message.
  const std::vector<TicketCase> cases = {
      {"200", {HubReply{200, R"({"ticket":"tk","url":"ws://s"})"}}, "ws://s|tk", 1},
      {"202 then 200",
       {HubReply{202, R"({"retry_after_ms":0})"}, HubReply{202, ""}, HubReply{200, R"({"ticket":"t2","url":"ws://2"})"}},
       "ws://2|t2",
       3},
      {"200 unreadable", {HubReply{200, R"({"url":"ws://s"})"}}, "билет: ", 1},
      {"401", {HubReply{401, R"({"error":"x"})"}}, std::string(sign_in_again), 1},
      {"403 with error", {HubReply{403, R"({"error":"игра закрыта"})"}}, "игра закрыта", 1},
      // As the hub wrote it: the log, the screen and the terminal each escape it.
      {"403 with control characters", {HubReply{403, R"({"error":"\u001b[2Jx\r\ny\u009b"})"}},
       "\x1b[2Jx\r\ny\xC2\x9b", 1},
      {"201 with empty error", {HubReply{201, R"({"error":""})"}}, "хаб ответил 201 Created", 1},
      {"500 without JSON", {HubReply{500, "<html>"}}, "хаб ответил 500 Internal Server Error", 1},
      {"unknown status", {HubReply{299, ""}}, "хаб ответил 299", 1},
      {"ten 202", {HubReply{202, R"({"retry_after_ms":1})"}}, "сервер игры не успел подготовиться, попробуйте ещё раз",
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHub server;
    // Every case offers "g" second, so the lookup has to pass over another entry.
    server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("other") + "," + listing_json("g") + "]"}});
    server.script("POST", "/api/games/g/play", c.replies);
    auto result = guest(server).ticket("g");
    const std::string got = result ? result->address + "|" + result->ticket : result.error();
    // An expected text ending in ": " is only a prefix, used for errors whose detail comes from
    // the reader.
    if (c.expected.ends_with(": ")) {
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(server.count("/api/games"), 1u);
    // This counts the play requests, so one retry too many or too few fails the case.
    EXPECT_EQ(server.count("/api/games/g/play"), c.play_requests);
  }
}

TEST(HubClient, TicketRequestCarriesTheIdentity) {
  TestHub server;
  server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("g") + "]"}});
  server.script("POST", "/api/games/g/play", {HubReply{200, R"({"ticket":"t","url":"u"})"}});
  server.script("POST", "/api/desktop/play/g", {HubReply{200, R"({"ticket":"t","url":"u"})"}});
  ASSERT_TRUE(guest(server).ticket("g"));
  ASSERT_TRUE(device(server).ticket("g"));
  const auto requests = server.requests();
  // Each identity sends a listing and then a play request, so requests[1] and requests[3] are the
  // two play requests.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].body, R"({"guest":"player-token","name":"Ёж"})");
  EXPECT_EQ(requests[1].header("content-type"), std::optional<std::string>("application/json"));
  EXPECT_FALSE(requests[1].header("authorization"));
  EXPECT_EQ(requests[3].target, "/api/desktop/play/g");
  EXPECT_EQ(requests[3].body, "null");
  EXPECT_EQ(requests[3].header("authorization"), std::optional<std::string>("Bearer nbd_secret"));
}

TEST(HubClient, HugeRetryWaitIsCapped) {
  TestHub server;
  server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("g") + "]"}});
  // 18446744073709551615 is the largest 64-bit value; the wait is held to quick()'s 50 ms
  // longest_retry, so the ticket arrives well within a second.
  server.script("POST", "/api/games/g/play",
                {HubReply{202, R"({"retry_after_ms":18446744073709551615})"},
                 HubReply{200, R"({"ticket":"t","url":"u"})"}});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(guest(server).ticket("g"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  const auto requests = server.requests();
  EXPECT_GE(requests[2].at - requests[1].at, 45ms);  // the capped wait (50 ms) was still kept
}

TEST(HubClient, TicketIsRefusedBeforeAnyPlayRequest) {
  TestHub server;
  server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("old", 23) + "]"}});
  // The listing says protocol 23 while the client speaks 24, so the mismatch is reported without
  // asking to play.
  EXPECT_EQ(guest(server).ticket("old").error(),
            "версия клиента не подходит стенду (протокол 24, на стенде 23): скачайте клиент заново");
  // A slug absent from the listing is refused, with its quote escaped inside the message.
  EXPECT_EQ(guest(server).ticket("missing\"x").error(), "игры \"missing\\\"x\" нет среди опубликованных");
  // Only the two listings reached the server.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HubClient, SlugStaysOnePathSegment) {
  TestHub server;
  // The first slug must go out as the single segment "a%2F..%2Fb%3Fc%20d"; the one with CR LF is
  // refused before sending, so no request can carry an "Evil" header.
  std::string odd_listing = R"([{"slug":"a/../b?c d","title":"T","players":1,"max":2},
                                {"slug":"x\r\nEvil: 1","title":"T","players":1,"max":2}])";
  server.script("GET", "/api/games", {HubReply{200, odd_listing}});
  server.script("POST", "/api/games/a%2F..%2Fb%3Fc%20d/play", {HubReply{200, R"({"ticket":"t","url":"u"})"}});
  EXPECT_TRUE(guest(server).ticket("a/../b?c d"));
  auto refused = guest(server).ticket("x\r\nEvil: 1");
  ASSERT_FALSE(refused);
  for (const auto& request : server.requests()) EXPECT_FALSE(request.header("evil"));
  EXPECT_EQ(server.requests().size(), 3u);  // two listings, one play request
}

// The peak resident memory of this process since the mark was last reset.
std::size_t peak_resident_kib() {
  // VmHWM in /proc/self/status is the peak resident set in kB; after the 6-character label, stoul
  // skips the padding and stops before " kB". Without that line, or without the file, the function
  // returns 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
  }
  return 0;
}

// On Linux, writing 5 to clear_refs resets VmHWM to the current resident size, so the next reading
// covers only what follows.
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST(HubClient, ReplyThatNeverEndsALineFailsEarly) {
  struct Case {
    const char* name;
    std::string start;
    std::string expected;
  };
  const Case cases[] = {
      {"chunk-size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=",
       "список игр: тело ответа не прочитано: buffer overflow"},
      {"header line", "HTTP/1.1 200 OK\r\nX-Long: ", "ответа нет: header limit exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHub server;
    HubReply endless;
    // The server sends this start and then keeps sending without ever ending the line.
    endless.endless_after = c.start;
    server.script("GET", "/api/games", {endless});
    Limits limits = quick();
    // The request gets eight seconds, so the 4000 ms bound below can only hold if a size limit,
    // not the deadline, ends the read.
    limits.request = 8000ms;
    reset_peak_resident();
    const std::size_t before = peak_resident_kib();
    const auto start = std::chrono::steady_clock::now();
    auto games = guest(server, limits).games();
    const auto took = std::chrono::steady_clock::now() - start;
    const std::size_t peak = peak_resident_kib();
    ASSERT_FALSE(games);
    std::printf("%s: \"%s\" after %lld ms, peak resident memory %zu KiB (%zu KiB before)\n", c.name,
                games.error().c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), peak,
                before);
    // A read failure long before the deadline, not the deadline itself.
    EXPECT_EQ(games.error(), c.expected);
    EXPECT_LT(took, 4000ms);
    // The reply is dropped at 8 MiB and 64 KiB unparsed; what the buffer and
    // its earlier sizes take stays far below this.
    EXPECT_LT(peak - std::min(peak, before), 128u << 10) << "KiB";
  }
}

TEST(HubClient, TokenThatCannotBeAHeaderIsAnErrorNotAnExtraHeader) {
  TestHub server;
  server.script("GET", "/api/desktop/me", {HubReply{200, R"({"user":{"nick":"n"}})"}});
  server.script("POST", "/api/desktop/logout", {HubReply{204, ""}});
  server.script("GET", "/api/games", {HubReply{200, "[" + listing_json("g") + "]"}});
  const Hub hub = guest(server);
  const std::string injected = "nbd_tok\r\nX-Injected: 1";
  // A CR LF in the token is refused before anything is sent, instead of splitting off into an
  // extra header.
  EXPECT_EQ(hub.who(injected).error(), "запрос не отправлен: в токене управляющие символы");
  EXPECT_EQ(hub.sign_out(injected).error(), "запрос не отправлен: в токене управляющие символы");
  // Beyond what one header line may hold: the request cannot even be built.
  const std::string huge = "nbd_" + std::string(70'000, 'a');
  // A 70,000-byte value is more than a header field may hold, so building the request fails.
  EXPECT_EQ(hub.sign_out(huge).error(), "запрос не отправлен: field value too large");
  EXPECT_EQ(hub.who(huge).error(), "запрос не отправлен: field value too large");
  // For the device, the listing still goes out first; the play request is the one that cannot be
  // built.
  EXPECT_EQ(Hub(server.base(), Auth{Auth::Device{huge}}, std::nullopt, quick()).ticket("g").error(),
            "запрос не отправлен: field value too large");
  for (const auto& request : server.requests()) EXPECT_FALSE(request.header("x-injected"));
  EXPECT_EQ(server.requests().size(), 1u);  // only the listing went out
}

TEST(HubClient, StatusTexts) {
  // Known statuses get their reason phrase, while 299 has none and stays a bare number.
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(201), "201 Created");
  EXPECT_EQ(status_text(299), "299");
}

}  // namespace
}  // namespace vexa_client::hub
