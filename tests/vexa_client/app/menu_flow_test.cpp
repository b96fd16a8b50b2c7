// The application with its start menu and no window: a left click reaches
// the menu and its choice starts a game; a menu-started game that falls
// offline for any reason but the player's own choice brings the menu back
// with that reason as its notice.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

#include "vexa_client/app/app.hpp"
#include "vexa_client/game/texts.hpp"
#include "vexa_client/support/environment_guard.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/log_capture.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client {
namespace {

using namespace std::chrono_literals;
using menu::Act;

class AppMenu : public ::testing::Test {
 protected:
  AppMenu() {
    // A game started from the menu reads the player token, made on first use:
    // keep it out of the real configuration.
    config_ = std::filesystem::temp_directory_path() / ("vexa-app-menu-" + std::to_string(::getpid()));
    environment_.set("XDG_CONFIG_HOME", config_.string());
    hub_.script("GET", "/api/games", {vexa_test::HubReply{200, "[" + vexa_test::listing_json("collect") + "]"}});
    painter_.set_screen(1600, 900);
  }

  ~AppMenu() override { std::filesystem::remove_all(config_); }

  App make() {
    auto start_menu = std::make_unique<menu::Menu>(hub_.base(), std::nullopt, std::nullopt, "guest-tok", "Гость", false);
    return App(game::Game::idle("", {}), input::Input{}, audio::Audio(std::nullopt), start_, std::move(start_menu));
  }

  // Lays the menu out as its frame would, then presses the left button on the
  // middle of the first button of this kind.
  void click(App& app, Act::Kind kind) {
    app.menu->draw(painter_, 1.0F);
    for (const auto& button : app.menu->buttons()) {
      if (button.act.kind != kind) continue;
      app.window_event(window::CursorMoved{.x = button.rect.left + button.rect.width / 2,
                                           .y = button.rect.top + button.rect.height / 2});
      app.window_event(window::MouseInput{.button = input::MouseButton::Left, .pressed = true});
      app.window_event(window::MouseInput{.button = input::MouseButton::Left, .pressed = false});
      return;
    }
    FAIL() << "no such button";
  }

  void frames(App& app, int count) {
    for (int i = 0; i < count; ++i) {
      now_ += 16ms;
      app.frame_at(now_);
    }
  }

  // Frames until `done` holds, for what arrives on a hub thread (the menu's
  // frame polls it in).
  template <typename Done>
  bool frames_until(App& app, Done done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      frames(app, 1);
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }

  bool games_listed(App& app) {
    return frames_until(app, [&] { return app.menu->games() && app.menu->games()->has_value(); });
  }

  testing::EnvironmentGuard environment_;
  std::filesystem::path config_;
  vexa_test::TestHub hub_;
  vexa_render::ui::UiPainter painter_;
  AppClock::time_point start_ = AppClock::time_point{} + 100s;
  AppClock::time_point now_ = start_;
};

TEST_F(AppMenu, OfflineChoicePlaysTheBuiltInGameAndStays) {
  App app = make();
  ASSERT_TRUE(app.menu_shown);
  frames(app, 3);
  EXPECT_FALSE(app.game.my_position()) << "the menu's stand-in game never runs";

  click(app, Act::Kind::Offline);
  EXPECT_FALSE(app.menu_shown);
  EXPECT_FALSE(app.input.captured) << "the click was the menu's, not the game's";
  const auto* offline = std::get_if<game::Status::Offline>(&app.game.status.value);
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->reason, game::texts::chosen_offline);

  frames(app, 30);
  EXPECT_FALSE(app.menu_shown) << "the player's own choice is no failure";
  EXPECT_TRUE(app.game.my_position());
}

TEST_F(AppMenu, PlayGoesThroughHubTicketsAndAFailureReturnsToTheMenu) {
  App app = make();
  ASSERT_TRUE(games_listed(app));

  click(app, Act::Kind::Play);
  EXPECT_FALSE(app.menu_shown);
  ASSERT_NE(app.game.tickets, nullptr) << "a listed game is played through hub tickets";

  // The game is lost while the mouse is captured; the menu comes back with
  // the reason, the mouse released, and takes the very next click.
  app.input.captured = true;
  app.game.go_offline("сервер пропал");
  frames(app, 1);
  EXPECT_TRUE(app.menu_shown);
  EXPECT_EQ(app.menu->notice(), "сервер пропал");
  EXPECT_FALSE(app.input.captured);
  EXPECT_EQ(app.game.tickets, nullptr) << "an idle game stands in again";

  click(app, Act::Kind::Offline);
  EXPECT_FALSE(app.menu_shown);
}

// A hub's refusal with line feeds after an address: the log reads the
// address as the hub wrote it, so the words after it stay and only its user
// info goes, and the menu shows the refusal on its one line.
TEST_F(AppMenu, AHubRefusalIsLoggedAsTheHubWroteItAndShownOnOneLine) {
  hub_.script("POST", "/api/games/collect/play",
              {vexa_test::HubReply{409, R"({"error":"сервер ws://user:ss9wd@game1:7777\nпереполнен;\nпишите\nops@example.org"})"}});
  testing::LogCapture capture;
  App app = make();
  ASSERT_TRUE(games_listed(app));

  click(app, Act::Kind::Play);
  ASSERT_TRUE(frames_until(app, [&] { return app.menu_shown; }));
  EXPECT_EQ(app.menu->notice(), R"(хаб: сервер ws://user:ss9wd@game1:7777\nпереполнен;\nпишите\nops@example.org)");
  EXPECT_TRUE(capture.contains(R"(хаб: сервер ws://game1:7777\nпереполнен;\nпишите\nops@example.org. Играем без сервера)"));
  EXPECT_FALSE(capture.contains("ss9wd"));
}

TEST_F(AppMenu, ClickWithoutAKnownCursorOrWhileCapturedIsIgnored) {
  App app = make();
  app.window_event(window::MouseInput{.button = input::MouseButton::Left, .pressed = true});
  EXPECT_TRUE(app.menu_shown) << "no cursor position yet";

  app.input.captured = true;
  click(app, Act::Kind::Offline);
  EXPECT_TRUE(app.menu_shown) << "a captured mouse has no cursor on the menu";
}

}  // namespace
}  // namespace vexa_client
