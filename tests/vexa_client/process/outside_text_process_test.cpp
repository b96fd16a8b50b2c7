// What the built program logs when outside text is hostile: a server or hub
// address (from the environment or a hub ticket) whose user info holds
// blanks, quotes, '/', '?' or '#', or that the client refuses, loses it whole
// in «подключаюсь к …» and «не удалось подключиться к …», a hub error's
// prose after an address (past a blank, a tab or a line break) is kept whole,
// and a record cut for a megabyte-long
// hub error or address still says how it ended («Играем без сервера»).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "client_run.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_test::ClientProcess;
using vexa_test::HubReply;

// The program runs under the sanitizers on the software rasteriser.
constexpr auto offline_limit = 60s;
constexpr auto exit_limit = 20s;

struct RunCase {
  std::string name;
  std::vector<std::string> environment;  // "{hub}" stands for the test hub's base
  std::optional<HubReply> ticket_reply;  // the hub's answer to the play request
  std::vector<std::string> logged;       // each is part of some line
  std::vector<std::string> never_logged;
};

std::string with_hub(std::string text, const std::string& base) {
  if (const auto at = text.find("{hub}"); at != std::string::npos) text.replace(at, 5, base);
  return text;
}

TEST(OutsideTextProcess, CredentialsNeverReachTheLogAndACutRecordKeepsItsOutcome) {
  std::string why_not;
  const auto display = vexa_test::XDisplay::open(why_not);
  if (!display) GTEST_SKIP() << why_not;
  const std::string long_error(7'000'000, 'E');
  const std::string long_address = "ws://" + std::string(70'000, 'a');
  std::vector<RunCase> cases = {
      {"blank in the password of VEXA_SERVER",
       {"VEXA_SERVER=ws://player:hunter2 x@127.0.0.1:9/g"},
       std::nullopt,
       {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: "},
       {"hunter2"}},
      {"quote and tab in a ticket's user info",
       {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
       HubReply{200, R"({"ticket":"t","url":"ws://pl\"ayer:hunter2\tx@127.0.0.1:9/g"})"},
       {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: "},
       {"hunter2"}},
      {"'/' in the password of VEXA_SERVER",
       {"VEXA_SERVER=ws://user:pa/ss9wd@127.0.0.1:9/g"},
       std::nullopt,
       {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: неверный адрес (\"@\" после"},
       {"ss9wd"}},
      {"'/', '?' and '#' in a ticket's password",
       {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
       HubReply{200, R"({"ticket":"t","url":"ws://pl:pa/ss?9w#d@127.0.0.1:9/g"})"},
       {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: неверный адрес (\"@\" после"},
       {"ss?9w"}},
      {"prose after addresses in a hub error",
       {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
       HubReply{403, R"({"error":"сервер ws://game1 переполнен; IMPORTANT-WORDS пишите на ops@example.org или mailto:carol:pw7@h"})"},
       {"хаб: сервер ws://game1 переполнен; IMPORTANT-WORDS пишите на ops@example.org или mailto:carol:pw7@h. Играем без "
        "сервера"},
       {"ws://example.org"}},
      {"7 MB hub error",
       {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
       HubReply{403, R"({"error":")" + long_error + R"("})"},
       {"хаб: EEEE", " bytes cut) …EEEE", "EEEE. Играем без сервера"},
       {long_error.substr(0, 5000)}},
      {"70,000-byte address",
       {"VEXA_SERVER=" + long_address},
       std::nullopt,
       {"не удалось подключиться к ws://aaaa", "aaaa: неверный адрес (длиннее 2048 байт). Играем без сервера"},
       {long_address.substr(0, 5000)}},
  };
  // Control white space after an address in a hub's refusal ends its
  // authority as a blank does: the words after it stay, escaped in the record.
  for (const auto& [json, logged] : {std::pair<std::string, std::string>{R"(\n)", R"(\n)"}, {R"(\t)", R"(\t)"},
                                     {R"(\r)", R"(\r)"}, {R"(\u000b)", R"(\u{b})"}, {R"(\f)", R"(\u{c})"},
                                     {R"(\u0085)", R"(\u{85})"}}) {
    const auto prose = [](const std::string& gap) {
      return "переполнен;" + gap + "IMPORTANT-WORDS" + gap + "пишите" + gap + "ops@example.org";
    };
    cases.push_back({"a hub's refusal with " + logged + " after an address",
                     {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
                     HubReply{409, R"({"error":"сервер ws://user:ss9wd@game1:7777)" + json + prose(json) + R"("})"},
                     {"хаб: сервер ws://game1:7777" + logged + prose(logged) + ". Играем без сервера"},
                     {"ss9wd", "ws://example.org"}});
  }
  // Addresses the client refuses, whose user info only the program can tell:
  // each as the server's, the hub's and a ticket's.
  for (const std::string user_info : {"bob:/s3cretPW", "bob:01/s3cretPW", "bob:99999/s3cretPW", "bob:]x/s3cretPW",
                                      "[/b:c/s3cretPW", "bo{b/s3cretPW"}) {
    const std::vector<std::string> password = {"s3cretPW", "s3cr", "cretPW"};
    cases.push_back({"refused VEXA_SERVER with " + user_info,
                     {"VEXA_SERVER=ws://" + user_info + "@127.0.0.1:9/g"},
                     std::nullopt,
                     {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: неверный адрес ("},
                     password});
    cases.push_back({"refused VEXA_HUB with " + user_info,
                     {"VEXA_HUB=http://" + user_info + "@127.0.0.1:9", "VEXA_PLAY=collect"},
                     std::nullopt,
                     {"вход через хаб http://127.0.0.1:9: игра collect", "неверный адрес хаба: "},
                     password});
    cases.push_back({"refused ticket address with " + user_info,
                     {"VEXA_HUB={hub}", "VEXA_PLAY=collect"},
                     HubReply{200, R"({"ticket":"t","url":"ws://)" + user_info + R"(@127.0.0.1:9/g"})"},
                     {"подключаюсь к ws://127.0.0.1:9/g", "не удалось подключиться к ws://127.0.0.1:9/g: неверный адрес ("},
                     password});
  }
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    vexa_test::TestHub hub;
    hub.script("GET", "/api/games", {HubReply{200, "[" + vexa_test::listing_json("collect") + "]"}});
    if (row.ticket_reply) hub.script("POST", "/api/games/collect/play", {*row.ticket_reply});
    std::vector<std::string> extra;
    for (const auto& variable : row.environment) extra.push_back(with_hub(variable, hub.base()));
    vexa_test::TemporaryHome home("outside-text");
    ClientProcess client(VEXA_CLIENT_BINARY, {}, vexa_test::client_environment(home, extra));
    const auto offline = client.wait_for_line(
        [](const std::string& line) { return line.ends_with("Играем без сервера"); }, offline_limit);
    ASSERT_TRUE(offline) << client.output().substr(0, 20'000);
    const auto lines = client.lines();
    for (const auto& part : row.logged) {
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) { return line.contains(part); }))
          << part << " in:\n" << client.output().substr(0, 20'000);
    }
    for (const auto& secret : row.never_logged) {
      EXPECT_FALSE(client.output().contains(secret)) << secret << " in:\n" << client.output().substr(0, 20'000);
    }
    EXPECT_EQ(client.stop(SIGTERM, exit_limit), 0);
  }
}

}  // namespace
