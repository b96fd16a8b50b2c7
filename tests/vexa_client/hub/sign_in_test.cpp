// Browser sign-in: the PKCE secrets, the loopback callback server as a browser
// (and a stray client) would meet it, the code exchange with the test hub,
// starting the browser and storing the device token.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/hub/sign_in.hpp"
#include "vexa_client/support/browser_standin.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using vexa_test::call_listener;
using vexa_test::HubReply;
using vexa_test::TestHub;

// `random_url_safe(n)` gives unpadded base64url of n random bytes: 32 bytes make ceil(32·4/3) = 43
// characters and 16 make 22, with no '+', '/' or '=' in them or in the challenge.
TEST(SignIn, PkceSecretsHaveTheirShapes) {
  const auto verifier = random_url_safe(32);
  const auto state = random_url_safe(16);
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(state.size(), 22u);
  EXPECT_NE(verifier, random_url_safe(32));
  for (const auto& text : {verifier, state, pkce_challenge(verifier)}) {
    EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
  }
  // Each 6-bit group of zero bits encodes as 'A', so 32 zero bytes give 43 'A's and no padding.
  EXPECT_EQ(base64url(std::string(32, '\0')), std::string(43, 'A'));
  // Reference digest computed independently (base64url of SHA-256 of the text).
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mJ0kXq9ir4b5eINNcAUhBI5dH6Cwyk"), "0wSDsUQlzAratsPRstV_se8vbmbU48KzU2zd_lTg2Zg");
}

using vexa_test::callback_failure_page;
using vexa_test::callback_not_found;
using vexa_test::callback_success_page;

TEST(SignIn, CallbackServerAnswersEachRequestAndWaitsForAGoodOne) {
  auto listener = Listener::bind();
  ASSERT_TRUE(listener) << listener.error();
  const auto port = listener->port();
  std::vector<std::string> replies;
  std::thread browser([&] {
    // A connection that never sends a byte must not hold up the rest.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket silent(io);
    // This socket connects but never sends; with a 100 ms read limit the listener must drop it and
    // still serve the requests after it.
    silent.connect({boost::asio::ip::address_v4::loopback(), port});
    // In order: a wrong state and a missing code get the failure page, another path and a bare
    // request line get not-found, and only the last request is accepted.
    for (const char* request : {
             "GET /callback?code=c1&state=wrong HTTP/1.1\r\n\r\n",
             "GET /callback?state=s%2Bx HTTP/1.1\r\n\r\n",
             "GET /favicon.ico HTTP/1.1\r\n\r\n",
             "GET\r\n\r\n",
             "GET /callback?code=a+b%21&state=s%2Bx&code=later HTTP/1.1\r\nHost: x\r\n\r\n",
         }) {
      replies.push_back(call_listener(port, request));
    }
  });
  // "s%2Bx" in the query percent-decodes to "s+x", the state this wait expects.
  auto code = wait_for_code(*listener, "s+x", CallbackWaits{5000ms, 100ms});
  browser.join();
  ASSERT_TRUE(code) << code.error();
  // '+' decodes to a space and %21 to '!', and the first code is taken over "later".
  EXPECT_EQ(*code, "a b!");
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0], vexa_test::callback_reply(callback_failure_page));
  EXPECT_EQ(replies[1], vexa_test::callback_reply(callback_failure_page));
  EXPECT_EQ(replies[2], callback_not_found);
  EXPECT_EQ(replies[3], callback_not_found);
  EXPECT_EQ(replies[4], vexa_test::callback_reply(callback_success_page));
}

TEST(SignIn, WaitEndsAtItsLimit) {
  auto listener = Listener::bind();
  ASSERT_TRUE(listener);
  const auto start = std::chrono::steady_clock::now();
  auto code = wait_for_code(*listener, "s", CallbackWaits{100ms, 50ms});
  // The message names five minutes even though this wait's limit is 100 ms.
  EXPECT_EQ(code.error(), "вход не подтверждён за пять минут");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

// Short request, sign-in and callback-read limits make a stuck exchange fail the test within
// seconds, not minutes.
Limits quick() {
  Limits limits;
  limits.request = 2000ms;
  limits.sign_in_wait = 5000ms;
  limits.callback_read = 200ms;
  return limits;
}

// Plays the browser: takes the address the sign-in shows and calls back.
std::expected<SignedIn, std::string> sign_in_with_browser(const Hub& hub, std::string* shown) {
  std::promise<std::string> address;
  // `sign_in` blocks until the callback comes, so it runs on its own thread and hands the shown
  // address back through the promise.
  auto finished = std::async(std::launch::async, [&] {
    return hub.sign_in("vexa-client 0.1.0 · linux", [&](const std::string& url) { address.set_value(url); });
  });
  const std::string url = address.get_future().get();
  *shown = url;
  const auto port = static_cast<std::uint16_t>(std::stoi(vexa_test::query_value(url, "port")));
  // Port and state come from the shown address, so the callback matches this sign-in's state.
  call_listener(port, "GET /callback?code=the-code&state=" + vexa_test::query_value(url, "state") + " HTTP/1.1\r\n\r\n");
  return finished.get();
}

TEST(SignIn, ExchangesTheCodeForADeviceToken) {
  TestHub server;
  // Replies are used one per sign-in in order: a success first, then the three failures checked at
  // the end of the test.
  server.script("POST", "/api/desktop/token",
                {HubReply{200, R"({"token":"nbd_new","user":{"nick":"","email":"me@x"}})"}, HubReply{400, R"({"error":"код истёк"})"},
                 HubReply{400, "no json"}, HubReply{200, R"({"token":"nbd_new"})"}});
  // A trailing '/' on the base still yields a login address without a doubled slash.
  const Hub hub(server.base() + "/", Auth{}, std::nullopt, quick());
  std::string shown;
  auto signed_in = sign_in_with_browser(hub, &shown);
  ASSERT_TRUE(signed_in) << signed_in.error();
  EXPECT_EQ(signed_in->token, "nbd_new");
  // An empty nick falls back to the e-mail as the shown name.
  EXPECT_EQ(signed_in->name, "me@x");

  EXPECT_EQ(shown.rfind(server.base() + "/desktop/login?port=", 0), 0u) << shown;
  const auto state_at = shown.find("&state=");
  const auto challenge_at = shown.find("&challenge=");
  ASSERT_NE(state_at, std::string::npos);
  ASSERT_NE(challenge_at, std::string::npos);
  EXPECT_LT(state_at, challenge_at);
  const auto request = server.requests().at(0);
  EXPECT_FALSE(request.header("authorization"));
  const std::string prefix = R"({"code":"the-code","device":"vexa-client 0.1.0 · linux","verifier":")";
  ASSERT_EQ(request.body.rfind(prefix, 0), 0u) << request.body;
  // The verifier is the 43 characters after the prefix; the body must end right after it, and the
  // challenge in the address must be derived from it, binding the browser step to the exchange.
  const std::string verifier = request.body.substr(prefix.size(), 43);
  EXPECT_EQ(request.body, prefix + verifier + "\"}");
  EXPECT_EQ(vexa_test::query_value(shown, "challenge"), pkce_challenge(verifier));

  // A refusal's "error" field is appended to the prefix; a non-JSON body leaves it empty, and a
  // success without "user" reports a missing field.
  EXPECT_EQ(sign_in_with_browser(hub, &shown).error(), "обмен кода: код истёк");
  EXPECT_EQ(sign_in_with_browser(hub, &shown).error(), "обмен кода: ");
  EXPECT_EQ(sign_in_with_browser(hub, &shown).error().rfind("обмен кода: нет поля", 0), 0u);
}

class PathWithStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (browser_.dir().string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  vexa_test::BrowserStandIn browser_;
  std::string old_path_;
};

TEST_F(PathWithStandIn, BrowserGetsTheAddressAsOneArgument) {
  // Shell metacharacters and quotes must reach the browser unchanged, as one argument.
  const std::string url = "https://hub.example/desktop/login?port=1&state=a;b&challenge=$(touch x)'\"";
  ASSERT_TRUE(open_in_browser(url));
  EXPECT_EQ(browser_.opened(1), std::vector<std::string>{url});
  // Schemes other than http(s), a leading dash and a line feed are refused.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-h", "http://a\nb", "ftp://x"}) {
    EXPECT_FALSE(open_in_browser(refused)) << refused;
  }
  // The pause lets any late launch from the refused calls appear before the count.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(browser_.opened().size(), 1u);
}

TEST(SignIn, DeviceTokenIsSavedPrivatelyAndWhole) {
  const auto dir = std::filesystem::temp_directory_path() / ("vexa-token-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / "nested" / "device-token";
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file.string() + ".tmp") << "stale"; }
  ASSERT_TRUE(save_device_token(file, "nbd_first"));
  ASSERT_TRUE(save_device_token(file, "nbd_second"));
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "nbd_second");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexa_client::hub
