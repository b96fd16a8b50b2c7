// The start menu against the test hub: what its background results do to its
// state, which buttons it registers where, and what a click answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "vexa_client/menu/menu.hpp"
#include "vexa_client/support/browser_standin.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::menu {
namespace {

using namespace std::chrono_literals;
using vexa_test::HubReply;

// Builds a JSON array of `games` listings with slugs g0, g1 and so on; only the entry at index 1
// gets `odd_protocol`, so fewer than two games ignore it. For example, listing_of(3, 23) gives g0,
// g1 with protocol 23, then g2.
std::string listing_of(int games, std::optional<int> odd_protocol = std::nullopt) {
  std::string body = "[";
  for (int i = 0; i < games; ++i) {
    if (i > 0) body += ",";
    body += vexa_test::listing_json("g" + std::to_string(i), i == 1 ? odd_protocol : std::nullopt);
  }
  return body + "]";
}

// Each test gets its own temporary directory, named by process id and test name, so tests running
// side by side never share a token file.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    dir_ = std::filesystem::temp_directory_path() /
           ("vexa-menu-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run of the same test before the directory is made afresh.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // These are the hub limits every menu in the fixture is built with; the browser sign-in test
    // relies on them to bound its waits.
    limits_.sign_in_wait = 5s;
    limits_.callback_read = 200ms;
    // Every pixel position the layout tests expect is computed for this 1600 × 900 screen.
    painter_.set_screen(1600, 900);
  }
  ~MenuTest() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path token_file() const { return dir_ / "device-token"; }
  void store_token(const std::string& text) { std::ofstream(token_file()) << text; }

  // The guest token "guest-tok" is what tickets fall back to once no device token is held, as the
  // sign-out test checks.
  Menu make() { return Menu(hub_.base(), std::nullopt, token_file(), "guest-tok", "Гость", false, limits_); }

  // Polls until `done` holds or twenty seconds pass: the hub thread's request
  // runs under the sanitizers, on a machine that may be busy with other tests.
  template <class Done>
  bool settle(Menu& menu, Done done) {
    // 2000 rounds of 10 ms make the twenty seconds; `poll` runs before each check so results
    // finished on background threads are taken into the menu's state first.
    for (int i = 0; i < 2000; ++i) {
      menu.poll();
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Buttons come from the last `draw`, in the order it registered them; tests index the result, so
  // that order matters.
  std::vector<Button> buttons_of(Menu& menu, Act::Kind kind) {
    std::vector<Button> found;
    for (const auto& button : menu.buttons()) {
      if (button.act.kind == kind) found.push_back(button);
    }
    return found;
  }

  std::filesystem::path dir_;
  hub::Limits limits_;
  vexa_test::TestHub hub_;
  vexa_render::ui::UiPainter painter_;
};

TEST_F(MenuTest, LayoutAtFullSizeWithThreeGames) {
  // One scripted reply serves the single listing request the new menu makes.
  hub_.script("GET", "/api/games", {HubReply{200, listing_of(3)}});
  Menu menu = make();
  ASSERT_TRUE(settle(menu, [&] { return menu.games().has_value(); }));
  // Buttons exist only after a draw; before it the lists below would be empty.
  menu.draw(painter_, 1.0F);
  const auto play = buttons_of(menu, Act::Kind::Play);
  ASSERT_EQ(play.size(), 3u);
  for (std::size_t i = 0; i < play.size(); ++i) {
    EXPECT_FLOAT_EQ(play[i].rect.top, 182.0F + 58.0F * static_cast<float>(i));  // rows from y 176
    EXPECT_FLOAT_EQ(play[i].rect.left + play[i].rect.width, 1156.0F);          // right inner edge
    EXPECT_FLOAT_EQ(play[i].rect.height, 40.0F);
    EXPECT_EQ(play[i].act.slug, "g" + std::to_string(i));
  }
  const auto offline = buttons_of(menu, Act::Kind::Offline);
  const auto refresh = buttons_of(menu, Act::Kind::Refresh);
  ASSERT_EQ(offline.size(), 1u);
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_FLOAT_EQ(offline[0].rect.top, 458.0F);
  EXPECT_FLOAT_EQ(offline[0].rect.left + offline[0].rect.width, 1156.0F);
  // Refresh sits to the left of the offline button with a 12 px gap, both ending at x 1156.
  EXPECT_FLOAT_EQ(refresh[0].rect.left + refresh[0].rect.width, offline[0].rect.left - 12.0F);
  const auto sign_in = buttons_of(menu, Act::Kind::SignIn);
  ASSERT_EQ(sign_in.size(), 1u);
  EXPECT_FLOAT_EQ(sign_in[0].rect.top, 122.0F);
  // Button width is the caption plus 18 px either side.
  EXPECT_FLOAT_EQ(offline[0].rect.width, painter_.measure("Без сервера", 17.0F).x + 36.0F);
}

// Twelve listings but only ten rows fit at 900 px high; the rows past the tenth get neither
// drawing nor a button.
TEST_F(MenuTest, RowsThatDoNotFitAreNeitherShownNorClickable) {
  hub_.script("GET", "/api/games", {HubReply{200, listing_of(12)}});
  Menu menu = make();
  ASSERT_TRUE(settle(menu, [&] { return menu.games().has_value(); }));
  menu.draw(painter_, 1.0F);
  // At 58 px per row from y 182, the tenth row tops at 704; the offline button then sits 64 px
  // above the panel's bottom at 852.
  EXPECT_EQ(buttons_of(menu, Act::Kind::Play).size(), 10u);
  EXPECT_FLOAT_EQ(buttons_of(menu, Act::Kind::Offline)[0].rect.top, 852.0F - 64.0F);  // panel 804 high

  // A narrow window: 400 × 300 leaves room for one row.
  painter_.set_screen(400, 300);
  menu.draw(painter_, 1.0F);
  const auto play = buttons_of(menu, Act::Kind::Play);
  ASSERT_EQ(play.size(), 1u);
  // At 400 × 300 the first row moves up from 182 to 152, and the offline button ends 40 px from
  // the right edge.
  EXPECT_FLOAT_EQ(play[0].rect.top, 152.0F);
  const auto offline = buttons_of(menu, Act::Kind::Offline);
  EXPECT_FLOAT_EQ(offline[0].rect.top, 218.0F);
  EXPECT_FLOAT_EQ(offline[0].rect.left + offline[0].rect.width, 360.0F);
}

TEST_F(MenuTest, AnIncompatibleGameDisablesEveryPlayButton) {
  // Only g1 carries protocol 23, yet the test expects no Play button for any of the three games,
  // while the offline button is still offered.
  hub_.script("GET", "/api/games", {HubReply{200, listing_of(3, 23)}});
  Menu menu = make();
  ASSERT_TRUE(settle(menu, [&] { return menu.games().has_value(); }));
  menu.draw(painter_, 1.0F);
  EXPECT_TRUE(buttons_of(menu, Act::Kind::Play).empty());
  EXPECT_EQ(buttons_of(menu, Act::Kind::Offline).size(), 1u);
}

TEST_F(MenuTest, ClicksHitButtonsEdgesIncluded) {
  // The first reply answers the menu's own listing request, the 503 answers the refresh clicked
  // further down.
  hub_.script("GET", "/api/games", {HubReply{200, listing_of(2)}, HubReply{503, ""}});
  Menu menu = make();
  ASSERT_TRUE(settle(menu, [&] { return menu.games().has_value(); }));
  menu.draw(painter_, 1.0F);
  const auto play = buttons_of(menu, Act::Kind::Play)[1];
  // A click exactly on the right and bottom edges still hits: both edges count as inside.
  const auto choice = menu.click(play.rect.left + play.rect.width, play.rect.top + play.rect.height);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->kind, Choice::Kind::Play);
  EXPECT_EQ(choice->slug, "g1");
  // Half a pixel left of the button misses, and a miss gives an empty optional.
  EXPECT_FALSE(menu.click(play.rect.left - 0.5F, play.rect.top));
  EXPECT_FALSE(menu.click(5.0F, 5.0F));
  const auto offline = buttons_of(menu, Act::Kind::Offline)[0];
  EXPECT_EQ(menu.click(offline.rect.left, offline.rect.top)->kind, Choice::Kind::Offline);

  // "Обновить" clears the notice, even when the listing then fails; the old
  // list stays until the new result arrives.
  menu.show("старое");
  const auto refresh = buttons_of(menu, Act::Kind::Refresh)[0];
  // Refresh answers no choice: it starts a new listing request in the background.
  EXPECT_FALSE(menu.click(refresh.rect.left + 1.0F, refresh.rect.top + 1.0F));
  EXPECT_FALSE(menu.notice());
  // The successful result from before stays in place while the new request runs.
  EXPECT_TRUE(menu.games() && *menu.games());
  // Waits until the stored result turns into the failure; the result converts to false and carries
  // `error()`.
  ASSERT_TRUE(settle(menu, [&] { return menu.games() && !*menu.games(); }));
  EXPECT_EQ(menu.games()->error(), "список игр: хаб ответил 503 Service Unavailable");
  EXPECT_FALSE(menu.notice());
}

TEST_F(MenuTest, WhoAmIFailuresForgetTheTokenOnlyWhenTheHubRejectsIt) {
  struct Case {
    HubReply reply;
    bool forgotten;
    std::string notice;
  };
  // Of the four replies, only the 401 forgets the token; the last one has the hub close the
  // connection without any answer.
  const std::vector<Case> cases = {
      {HubReply{200, R"({"user":{"nick":"Аня"}})"}, false, ""},
      {HubReply{401, ""}, true, std::string(hub::sign_in_again)},
      {HubReply{500, R"({"user":{"nick":"x"}})"}, false, "кто я: хаб ответил 500 Internal Server Error"},
      {HubReply{200, "", {}, 0ms, 0ms, true}, false, ""},
  };
  for (const auto& c : cases) {
    hub_.script("GET", "/api/desktop/me", {c.reply});
    // The trailing newline is stripped: `device_token` reads back "nbd_token".
    store_token("nbd_token\n");
    // The hub outlives the cases, so only requests made after this count belong to this case's
    // menu.
    const std::size_t asked_before = hub_.count("/api/desktop/me");
    Menu menu = make();
    EXPECT_EQ(menu.device_token(), std::optional<std::string>("nbd_token"));
    // Both of this menu's requests (listing and who-am-I) are answered before
    // the next case: a listing still in flight must not meet the next case.
    ASSERT_TRUE(settle(menu, [&] { return !menu.busy(); }));
    EXPECT_EQ(std::filesystem::exists(token_file()), !c.forgotten);
    EXPECT_EQ(menu.device_token().has_value(), !c.forgotten);
    if (!c.notice.empty()) {
      EXPECT_EQ(menu.notice(), std::optional<std::string>(c.notice));
    }
    // Only a real 200 answer names the user; the 500's body is ignored even though it has a user
    // in it. Every other case must leave some notice.
    if (c.reply.status == 200 && !c.reply.close_without_answer) {
      EXPECT_EQ(menu.user_name(), std::optional<std::string>("Аня"));
    } else {
      EXPECT_TRUE(menu.notice());
    }
    // The listing and who-am-I requests arrive in either order, so the token
    // is looked for on this case's who-am-I request, not on the last request.
    ASSERT_EQ(hub_.count("/api/desktop/me"), asked_before + 1);
    const auto requests = hub_.requests();
    // Searching from the back finds this case's who-am-I request, since earlier cases left theirs
    // in the same record.
    const auto me = std::find_if(requests.rbegin(), requests.rend(),
                                 [](const vexa_test::RecordedRequest& r) { return r.target == "/api/desktop/me"; });
    // The stored token goes out as a Bearer authorization header.
    EXPECT_EQ(me->header("authorization"), std::optional<std::string>("Bearer nbd_token"));
  }
}

TEST_F(MenuTest, UnreachableHubKeepsTheToken) {
  std::string gone_base;
  {
    // The hub is destroyed at the end of this block, so `gone_base` names an address where it no
    // longer answers.
    vexa_test::TestHub gone;
    gone_base = gone.base();
  }
  store_token("nbd_token");
  Menu menu(gone_base, std::nullopt, token_file(), "g", "n", false, limits_);
  ASSERT_TRUE(settle(menu, [&] { return menu.notice().has_value(); }));
  // `rfind` from position 0 equal to 0 is a check that the notice starts with "хаб недоступен: ".
  EXPECT_EQ(menu.notice()->rfind("хаб недоступен: ", 0), 0u) << *menu.notice();
  // Unlike a 401, an unreachable hub keeps both the token and its file.
  EXPECT_TRUE(menu.device_token());
  EXPECT_TRUE(std::filesystem::exists(token_file()));
}

TEST_F(MenuTest, TokenFileIsReadByTheClientsDeviceTokenRule) {
  // A wrong prefix, a CR LF meant to inject a header and an invalid 0xFF byte are all refused; a
  // bare "nbd_" is accepted, and non-breaking and ideographic spaces plus a newline around the
  // token are trimmed.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"abcd_token", std::nullopt},
      {"nbd_", "nbd_"},
      {"nbd_tok\r\nX-Injected: 1", std::nullopt},
      {"nbd_tok\xFF", std::nullopt},
      {"\u00A0nbd_tok\u3000\n", "nbd_tok"},
  };
  for (const auto& [contents, expected] : cases) {
    SCOPED_TRACE(contents);
    store_token(contents);
    // Every `make()` reads the file afresh, so each case sees only its own contents.
    EXPECT_EQ(make().device_token(), expected);
  }
}

TEST_F(MenuTest, SignInThroughTheBrowserThenSignOut) {
  hub_.script("POST", "/api/desktop/token", {HubReply{200, R"({"token":"nbd_new","user":{"nick":"Аня"}})"}});
  // Two logout replies serve the two sign-out attempts below: first refused with 403, then
  // accepted with 204.
  hub_.script("POST", "/api/desktop/logout", {HubReply{403, ""}, HubReply{204, ""}});
  Menu menu = make();
  menu.draw(painter_, 1.0F);
  const auto sign_in = buttons_of(menu, Act::Kind::SignIn).at(0);
  // Clicking sign-in answers no choice; it starts the browser flow and sets the notice.
  EXPECT_FALSE(menu.click(sign_in.rect.left + 1.0F, sign_in.rect.top + 1.0F));
  EXPECT_EQ(menu.notice(), std::optional<std::string>("Подтвердите вход в браузере"));
  menu.draw(painter_, 1.0F);
  EXPECT_TRUE(buttons_of(menu, Act::Kind::SignIn).empty());  // disabled while under way
  std::optional<std::string> address;
  // The sign-in address appears once the background flow has its listener; this waits up to 500 ×
  // 10 ms.
  for (int i = 0; i < 500 && !address; ++i) {
    address = menu.sign_in_url();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(address);
  // Stands in for the browser: sends a GET /callback with a code and the very `state` from the
  // address to the port the address names.
  vexa_test::call_listener(static_cast<std::uint16_t>(std::stoi(vexa_test::query_value(*address, "port"))),
                           "GET /callback?code=c&state=" + vexa_test::query_value(*address, "state") +
                               " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(settle(menu, [&] { return menu.device_token().has_value(); }));
  EXPECT_EQ(menu.notice(), std::optional<std::string>("Вошли как Аня"));
  EXPECT_EQ(menu.user_name(), std::optional<std::string>("Аня"));
  // The sign-in address is gone once sign-in has finished.
  EXPECT_FALSE(menu.sign_in_url());
  std::ifstream in(token_file());
  // The file holds the new token exactly, with no newline after it.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "nbd_new");

  // Tickets asked for after sign-in carry the device token rather than the guest token, for the
  // slug given.
  const auto tickets = menu.tickets("g0");
  ASSERT_TRUE(std::holds_alternative<hub::Auth::Device>(tickets.hub().auth.who));
  EXPECT_EQ(std::get<hub::Auth::Device>(tickets.hub().auth.who).token, "nbd_new");
  EXPECT_EQ(tickets.slug(), "g0");
  EXPECT_FALSE(tickets.pending());

  // The first pass meets the 403, which keeps the token and its file; the second meets the 204,
  // which removes both.
  for (const bool succeeds : {false, true}) {
    menu.draw(painter_, 1.0F);
    const auto sign_out = buttons_of(menu, Act::Kind::SignOut).at(0);
    // The return value is ignored: sign-out's result shows only through the notice and the token
    // file.
    menu.click(sign_out.rect.left + 1.0F, sign_out.rect.top + 1.0F);
    ASSERT_TRUE(settle(menu, [&] { return !menu.busy(); }));
    if (!succeeds) {
      EXPECT_EQ(menu.notice(), std::optional<std::string>("Выход не удался: выход: хаб ответил 403 Forbidden"));
      EXPECT_TRUE(std::filesystem::exists(token_file()));
    } else {
      EXPECT_EQ(menu.notice(), std::optional<std::string>("Вышли: на этом компьютере вы снова гость"));
      EXPECT_FALSE(std::filesystem::exists(token_file()));
      EXPECT_FALSE(menu.device_token());
    }
  }
  // With the device token gone, tickets fall back to the guest token given to `make`.
  const auto guest = menu.tickets("g0");
  ASSERT_TRUE(std::holds_alternative<hub::Auth::Guest>(guest.hub().auth.who));
  EXPECT_EQ(std::get<hub::Auth::Guest>(guest.hub().auth.who).token, "guest-tok");
}

TEST(MenuAddress, SchemesAreDroppedFromTheShownAddress) {
  EXPECT_EQ(shown_address("https://https://hub.example"), "hub.example");
  EXPECT_EQ(shown_address("http://hub.example:8080"), "hub.example:8080");
  EXPECT_EQ(shown_address("ftp://x"), "ftp://x");
}

}  // namespace
}  // namespace vexa_client::menu
