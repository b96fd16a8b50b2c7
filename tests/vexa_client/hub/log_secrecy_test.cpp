// Tokens, tickets, PKCE secrets and message bodies never reach a log record,
// at any level, through a whole sign-in, listing, ticket and sign-out run.

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>
#include <mutex>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/menu/menu.hpp"
#include "vexa_client/support/browser_standin.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/log_process.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::hub {
namespace {

using namespace std::chrono_literals;
using vexa_test::HubReply;

class CapturingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string all() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    text_.append(message.logger_name.begin(), message.logger_name.end());
    text_ += ": ";
    text_.append(message.payload.begin(), message.payload.end());
    text_ += '\n';
  }
  void flush_() override {}

 private:
  std::string text_;
};

TEST(HubLogs, NoSecretReachesALogRecord) {
  auto sink = std::make_shared<CapturingSink>();
  vexa_core::log::add_sink(sink);
  vexa_core::log::Filter everything;
  everything.default_level = vexa_core::log::Level::trace;
  everything.directives.clear();
  vexa_core::log::setup(everything);

  vexa_test::TestHub server;
  server.script("POST", "/api/desktop/token",
                {HubReply{200, R"({"token":"nbd_granted_secret","user":{"nick":"body-nick-secret"}})"}});
  server.script("GET", "/api/games", {HubReply{200, "[" + vexa_test::listing_json("g") + "]"}});
  server.script("POST", "/api/desktop/play/g", {HubReply{200, R"({"ticket":"ticket-secret","url":"ws://s"})"}});
  server.script("POST", "/api/games/g/play", {HubReply{403, R"({"error":"refusal-body-secret"})"}});
  server.script("POST", "/api/desktop/logout", {HubReply{204, ""}});
  server.script("GET", "/api/desktop/me", {HubReply{500, "me-body-secret"}});

  Limits limits;
  limits.sign_in_wait = 5s;
  const Hub hub(server.base(), Auth{Auth::Device{"nbd_granted_secret"}}, std::nullopt, limits);
  std::promise<std::string> shown;
  auto signing_in = std::async(std::launch::async, [&] {
    return hub.sign_in(device_label(), [&](const std::string& url) { shown.set_value(url); });
  });
  const auto url = shown.get_future().get();
  const std::string state = vexa_test::query_value(url, "state");
  vexa_test::call_listener(static_cast<std::uint16_t>(std::stoi(vexa_test::query_value(url, "port"))),
                           "GET /callback?code=code-secret&state=" + state + " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(signing_in.get());
  ASSERT_TRUE(hub.games());
  ASSERT_TRUE(hub.ticket("g"));
  EXPECT_FALSE(Hub(server.base(), Auth{Auth::Guest{"guest-token-secret", "n"}}, std::nullopt).ticket("g"));
  EXPECT_FALSE(hub.who("nbd_granted_secret"));
  ASSERT_TRUE(hub.sign_out("nbd_granted_secret"));

  // The menu's own records (sign-in address, who-am-I failure, a token that
  // cannot be saved) carry no secret either.
  const auto blocked = std::filesystem::temp_directory_path() / ("vexa-blocked-" + std::to_string(::getpid()));
  std::filesystem::remove_all(blocked);
  std::ofstream(blocked) << "a file where a directory should be";
  {
    // A hub address with user info: the sign-in address made from it is logged without it.
    const std::string with_password = "http://player:hub-password-secret@" + server.base().substr(7);
    menu::Menu start(with_password, std::nullopt, blocked / "device-token", "guest-token-secret", "n", false, limits);
    vexa_render::ui::UiPainter painter;
    painter.set_screen(1600, 900);
    start.draw(painter, 1.0F);
    const auto sign_in = std::find_if(start.buttons().begin(), start.buttons().end(), [](const menu::Button& b) {
      return b.act.kind == menu::Act::Kind::SignIn;
    });
    ASSERT_NE(sign_in, start.buttons().end());
    start.click(sign_in->rect.left + 1.0F, sign_in->rect.top + 1.0F);
    std::optional<std::string> address;
    for (int i = 0; i < 500 && !address; ++i) {
      address = start.sign_in_url();
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(address);
    vexa_test::call_listener(static_cast<std::uint16_t>(std::stoi(vexa_test::query_value(*address, "port"))),
                             "GET /callback?code=code-secret&state=" + vexa_test::query_value(*address, "state") +
                                 " HTTP/1.1\r\n\r\n");
    for (int i = 0; i < 500 && !start.user_name(); ++i) {
      start.poll();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(start.notice(), std::optional<std::string>("Вошли как body-nick-secret"));
  }
  std::filesystem::remove(blocked);

  const std::string records = sink->all();
  // The run did log: the sign-in address and the token that could not be saved.
  EXPECT_NE(records.find("вход в приложение: " + server.base() + "/desktop/login?port="), std::string::npos) << records;
  EXPECT_NE(records.find("токен устройства не сохранён: "), std::string::npos) << records;
  for (const std::string secret :
       {"nbd_granted_secret", "ticket-secret", "guest-token-secret", "code-secret", "body-nick-secret",
        "refusal-body-secret", "me-body-secret", "Bearer", "Authorization", "verifier", "hub-password-secret"}) {
    EXPECT_EQ(records.find(secret), std::string::npos) << secret << " in:\n" << records;
  }
  vexa_core::log::remove_sink(sink);
  vexa_core::log::setup(vexa_core::log::default_filter());
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(HubLogs, EveryRecordIsOneSafeLine) {
  struct Case {
    std::string name;
    std::string message;
    std::string expected;
    // Addresses the program was handed before the record (a server's from
    // the environment, a ticket's, the hub's).
    std::vector<std::string> known = {};
  };
  // C2 9B is a C1 character, written "\u{9b}"; the stray continuation
  // bytes after it stay as they are: 9 bytes written for 5.
  const std::string c1_and_strays = "\xC2\x9B\x80\x80\x80";
  const std::string c1_and_strays_written = "\\u{9b}\x80\x80\x80";
  std::vector<Case> cases = {
      {"ordinary record kept byte for byte", "подключаюсь к ws://127.0.0.1:9/play \"x\" \\ 100%",
       "подключаюсь к ws://127.0.0.1:9/play \"x\" \\ 100%"},
      {"line feed cannot forge a record", "хаб: нет\r\n2026-01-01T00:00:00.000Z error vexa_client: forged",
       R"(хаб: нет\r\n2026-01-01T00:00:00.000Z error vexa_client: forged)"},
      {"terminal escapes", "\x1b]0;title\x07\x1b[2Jx\xC2\x9b", R"(\u{1b}]0;title\u{7}\u{1b}[2Jx\u{9b})"},
      {"user info of addresses", "подключаюсь к ws://user:pass@game.example:7000/p?at=a@b, хаб https://u@hub/x",
       "подключаюсь к ws://game.example:7000/p?at=a@b, хаб https://hub/x"},
      {"an e-mail address is no address", "вошли как a@b.c", "вошли как a@b.c"},
      // In free text user info ends at the authority's last '@', whatever
      // bytes it holds but white space, which ends the authority.
      {"quote and angle brackets in the password", R"(ws://user:"se<c>'@host:7/g)", "ws://host:7/g"},
      {"control character in the user", "подключаюсь к ws://us\x1b" "er:secret@host/g", "подключаюсь к ws://host/g"},
      {"'@' in the password", "ws://user:p@ss@host/g?to=a@b", "ws://host/g?to=a@b"},
      {"prose after an address without user info is kept",
       "сервер ws://game1 переполнен; IMPORTANT-WORDS пишите на ops@example.org",
       "сервер ws://game1 переполнен; IMPORTANT-WORDS пишите на ops@example.org"},
      // Unicode white space ends an authority as a blank does: no-break
      // spaces between the words of Russian prose.
      {"no-break spaces after an address",
       "сервер\u00A0ws://game1\u00A0переполнен;\u00A0IMPORTANT-WORDS\u00A0пишите\u00A0ops@example.org",
       "сервер\u00A0ws://game1\u00A0переполнен;\u00A0IMPORTANT-WORDS\u00A0пишите\u00A0ops@example.org"},
      {"narrow no-break, figure and ideographic spaces",
       "ws://game1\u202Fзанят ws://game2\u2007занят ws://game3\u3000пишите ops@example.org",
       "ws://game1\u202Fзанят ws://game2\u2007занят ws://game3\u3000пишите ops@example.org"},
      {"line and paragraph separators, ogham and math spaces",
       "ws://a\u2028x ws://b\u2029x ws://c\u1680x ws://d\u205Fпишите ops@example.org",
       "ws://a\u2028x ws://b\u2029x ws://c\u1680x ws://d\u205Fпишите ops@example.org"},
      {"next line, a C1 control, escaped", "ws://game1\xC2\x85" "пишите ops@example.org",
       "ws://game1\\u{85}пишите ops@example.org"},
      {"user info before a no-break space still goes", "ws://u:p@game1\u00A0пишите", "ws://game1\u00A0пишите"},
      {"a mailto address after an address has no authority", "сервер ws://game1 занят, пишите mailto:carol:pw7@h",
       "сервер ws://game1 занят, пишите mailto:carol:pw7@h"},
      // An address the program was handed loses everything up to its last
      // '@', whatever bytes its user info holds.
      {"blank in the password", "подключаюсь к ws://user:sec ret@host/g", "подключаюсь к ws://host/g",
       {"ws://user:sec ret@host/g"}},
      {"tab in the password", "подключаюсь к ws://user:sec\tret@host/g", "подключаюсь к ws://host/g",
       {"ws://user:sec\tret@host/g"}},
      {"'/', '?' and '#' in the password",
       "не удалось подключиться к ws://user:pa/ss?w#d@host/g: неверный адрес (\"@\" после \"/\")",
       "не удалось подключиться к ws://host/g: неверный адрес (\"@\" после \"/\")", {"ws://user:pa/ss?w#d@host/g"}},
      {"a known address with '@' in its path and query names its own server",
       "подключаюсь к ws://h:7/@me?to=a@b", "подключаюсь к ws://h:7/@me?to=a@b", {"ws://h:7/@me?to=a@b"}},
      {"empty port before a password with '/'",
       "не удалось подключиться к ws://bob:/s3cretPW@127.0.0.1:9/g: неверный адрес (\"@\" после \"/\")",
       "не удалось подключиться к ws://127.0.0.1:9/g: неверный адрес (\"@\" после \"/\")",
       {"ws://bob:/s3cretPW@127.0.0.1:9/g"}},
      {"port with a leading zero", "подключаюсь к ws://bob:01/s3cretPW@127.0.0.1:9/g", "подключаюсь к ws://127.0.0.1:9/g",
       {"ws://bob:01/s3cretPW@127.0.0.1:9/g"}},
      {"port above 65535", "подключаюсь к ws://bob:99999/s3cretPW@h/g", "подключаюсь к ws://h/g",
       {"ws://bob:99999/s3cretPW@h/g"}},
      {"']' in the port", "подключаюсь к ws://bob:]x/s3cretPW@h/g", "подключаюсь к ws://h/g", {"ws://bob:]x/s3cretPW@h/g"}},
      {"unclosed '['", "подключаюсь к ws://[/b:c/s3cretPW@h", "подключаюсь к ws://h", {"ws://[/b:c/s3cretPW@h"}},
      {"a byte an address never holds", "подключаюсь к ws://bo{b/s3cretPW@h/g", "подключаюсь к ws://h/g",
       {"ws://bo{b/s3cretPW@h/g"}},
      {"no path: the authority runs to the end",
       "не удалось подключиться к ws://u:sec ret@host:7: недопустимый байт в имени пользователя или пароле",
       "не удалось подключиться к ws://host:7: недопустимый байт в имени пользователя или пароле",
       {"ws://u:sec ret@host:7"}},
      {"two addresses", "ws://a:b c@x/ и wss://d:e\tf@y/", "ws://x/ и wss://y/", {"ws://a:b c@x/", "wss://d:e\tf@y/"}},
      // A long record keeps 2048 bytes from its start and what fits of 4096 from its end.
      {"long record cut in the middle", std::string(10'000, 'x'),
       std::string(2048, 'x') + "… (5904 bytes cut) …" + std::string(2048, 'x')},
      {"the outcome after a long hub error stays", "хаб: " + std::string(7'000'000, 'E') + ". Играем без сервера",
       "хаб: " + std::string(2040, 'E') + "… (6995948 bytes cut) …" + std::string(2012, 'E') +
           ". Играем без сервера"},
      {"the reason after a long address stays",
       "не удалось подключиться к ws://" + std::string(70'000, 'a') +
           ": неверный адрес (длиннее 2048 байт). Играем без сервера",
       "не удалось подключиться к ws://" + std::string(1995, 'a') + "… (66053 bytes cut) …" +
           std::string(1952, 'a') + ": неверный адрес (длиннее 2048 байт). Играем без сервера"},
      {"cut between characters", repeated("я", 3000), repeated("я", 1024) + "… (1904 bytes cut) …" + repeated("я", 1024)},
      {"cut between characters at uneven places", "a" + repeated("я", 3000),
       "a" + repeated("я", 1023) + "… (1906 bytes cut) …" + repeated("я", 1024)},
      // 341 escapes of six bytes fill 2046 bytes from the start and 341 more
      // the 2050 left for the end; the 342nd would not fit either.
      {"escapes count toward the cut", std::string(1000, '\x1b'),
       repeated("\\u{1b}", 341) + "… (318 bytes cut) …" + repeated("\\u{1b}", 341)},
      {"a character escaped as a whole", std::string(5000, 'x') + "\xC2\x9b!",
       std::string(2048, 'x') + "… (911 bytes cut) …" + std::string(2041, 'x') + "\\u{9b}!"},
      // 227 pieces (2043 bytes written) from the start; the end's 2053
      // bytes take 228 pieces and the last stray byte before them.
      {"the end measured as written on invalid UTF-8", repeated(c1_and_strays, 800),
       repeated(c1_and_strays_written, 227) + "… (1724 bytes cut) …" + "\x80" + repeated(c1_and_strays_written, 228)},
  };
  // Control white space between an address and the prose after it (a hub's
  // refusal as the hub wrote it) ends the authority as a blank does, and is
  // escaped only as the record is written.
  for (const auto& [written, escaped] : {std::pair<std::string, std::string>{"\t", "\\t"}, {"\n", "\\n"},
                                         {"\r", "\\r"}, {"\v", "\\u{b}"}, {"\f", "\\u{c}"},
                                         {"\xC2\x85", "\\u{85}"}}) {
    const auto prose = [](const std::string& gap) {
      return "переполнен;" + gap + "IMPORTANT-WORDS" + gap + "пишите" + gap + "ops@example.org";
    };
    cases.push_back({"user info before " + escaped + " and prose",
                     "сервер ws://user:ss9wd@game1:7777" + written + prose(written),
                     "сервер ws://game1:7777" + escaped + prose(escaped)});
  }
  vexa_client::testing::LogCapture capture;
  const auto log = vexa_core::log::logger("vexa_client::hub::log_test");
  for (const auto& row : cases) {
    for (const auto& address : row.known) vexa_core::log::add_known_address(address);
    log->info("{}", row.message);
  }
  std::vector<vexa_client::testing::LogRecord> records;
  for (auto& record : capture.records()) {
    if (record.target == "vexa_client::hub::log_test") records.push_back(std::move(record));
  }
  ASSERT_EQ(records.size(), cases.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(records[i].text, cases[i].expected);
  }
}

}  // namespace
}  // namespace vexa_client::hub
