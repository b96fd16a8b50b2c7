// The built program started through the test hub: with VEXA_PLAY it asks the
// hub for a play ticket and joins the ticket's server without a menu; with no
// server variables it shows the start menu with the hub's games, and a click
// on «Играть» in its window goes the same way. The menu's picture is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "client_run.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/menu/menu.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/test_game_server.hpp"
#include "vexa_render/gpu/png.hpp"
#include "vexa_render/ui/painter.hpp"
#include "x_display.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_client::testing::TestGameServer;
using vexa_test::ClientProcess;
using vexa_test::HubReply;

struct HubStartLimits {
  std::chrono::milliseconds join = 60s;
  std::chrono::milliseconds listing = 30s;  // until the program asked the hub for its games
  std::chrono::milliseconds drawn = 20s;  // until the window shows more than a flat colour
  std::chrono::milliseconds exit = 20s;
};

constexpr std::string_view ticket = "билет-7f3a";

bool joined(const std::string& line) { return line.find("в игре «") != std::string::npos; }

// The ticket the server was greeted with, when a Hello arrived.
std::optional<std::string> greeted_with_ticket(const TestGameServer& server) {
  for (const auto& [connection, message] : server.received())
    if (const auto* hello = std::get_if<vexa_net::ClientMsg::Hello>(&message.value)) return hello->ticket;
  return std::nullopt;
}

class HubStart : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = vexa_test::XDisplay::open(why_not_);
    if (!display_) GTEST_SKIP() << why_not_;
    server_ = TestGameServer::start_simulating({});
    ASSERT_TRUE(server_);
    hub_.script("GET", "/api/games", {HubReply{200, "[" + vexa_test::listing_json("collect") + "]"}});
    // A guest's ticket; the hub client checks the listing before asking.
    hub_.script("POST", "/api/games/collect/play",
                {HubReply{200, R"({"ticket":")" + std::string(ticket) + R"(","url":")" + server_->address() + R"("})"}});
  }

  // The program joined the ticket's server with the ticket, which it never wrote out.
  void expect_joined_through_ticket(ClientProcess& client) {
    ASSERT_TRUE(client.wait_for_line(joined, limits_.join)) << client.output();
    EXPECT_EQ(hub_.count("/api/games/collect/play"), 1u);
    EXPECT_EQ(greeted_with_ticket(*server_), std::string(ticket));
    EXPECT_EQ(client.output().find(ticket), std::string::npos) << "a ticket reached the log";
  }

  std::string why_not_;
  std::optional<vexa_test::XDisplay> display_;
  std::unique_ptr<TestGameServer> server_;
  vexa_test::TestHub hub_;
  HubStartLimits limits_;
};

TEST_F(HubStart, PlayVariableJoinsThroughAHubTicketWithoutTheMenu) {
  vexa_test::TemporaryHome home("hub-play");
  ClientProcess client(VEXA_CLIENT_BINARY, {},
                       vexa_test::client_environment(home, {"VEXA_HUB=" + hub_.base(), "VEXA_PLAY=collect"}));
  expect_joined_through_ticket(client);
  const auto lines = client.lines();
  EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
    return line.find("вход через хаб") != std::string::npos && line.ends_with("игра collect");
  })) << client.output();
  EXPECT_FALSE(std::ranges::any_of(lines, [](const std::string& line) {
    return line.find("из меню") != std::string::npos;
  })) << "no menu was shown";
  EXPECT_EQ(client.stop(SIGTERM, limits_.exit), 0) << client.output();
}

// Distinct colours in a sample of every seventh pixel.
std::size_t distinct_colours(const vexa_test::Picture& picture) {
  std::set<std::uint32_t> colours;
  for (std::size_t at = 0; at + 3 < picture.rgba.size(); at += 4 * 7)
    colours.insert(static_cast<std::uint32_t>(picture.rgba[at]) << 16 |
                   static_cast<std::uint32_t>(picture.rgba[at + 1]) << 8 | picture.rgba[at + 2]);
  return colours.size();
}

// Where the program's menu puts «Играть» for the hub's one game: the same menu
// laid out on a painter of the window's size at the scale the program uses.
std::optional<vexa_client::menu::Rect> play_button(const std::string& hub_base, const vexa_test::WindowPlace& window) {
  vexa_client::menu::Menu menu(hub_base, std::nullopt, std::nullopt, "guest", "Проверка", false);
  for (int i = 0; i < 3000 && !(menu.games() && menu.games()->has_value()); ++i) {
    menu.poll();
    std::this_thread::sleep_for(10ms);
  }
  vexa_render::ui::UiPainter painter;
  painter.set_screen(static_cast<std::uint32_t>(window.width), static_cast<std::uint32_t>(window.height));
  menu.draw(painter, vexa_client::hud::ui_scale(1.0, static_cast<std::uint32_t>(window.width),
                                                static_cast<std::uint32_t>(window.height)));
  for (const auto& button : menu.buttons())
    if (button.act.kind == vexa_client::menu::Act::Kind::Play && button.act.slug == "collect") return button.rect;
  return std::nullopt;
}

TEST_F(HubStart, MenuListsTheHubsGamesAndPlayReachesTheServer) {
  vexa_test::TemporaryHome home("hub-menu");
  ClientProcess client(VEXA_CLIENT_BINARY, {}, vexa_test::client_environment(home, {"VEXA_HUB=" + hub_.base()}));

  const auto until = std::chrono::steady_clock::now() + limits_.listing;
  while (hub_.count("/api/games") == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(hub_.count("/api/games"), 1u) << client.output();
  // Frames with the renderer are under way once the first overlay record is logged.
  ASSERT_TRUE(client.wait_for_line(vexa_test::is_overlay, limits_.join)) << client.output();
  const auto window = display_->find_window(vexa_test::client_window_title);
  ASSERT_TRUE(window) << client.output();

  // The menu's picture: saved once the window shows more than a flat colour.
  std::optional<vexa_test::Picture> picture;
  std::size_t colour_count = 0;
  for (const auto until_drawn = std::chrono::steady_clock::now() + limits_.drawn;
       colour_count <= 16 && std::chrono::steady_clock::now() < until_drawn;) {
    std::this_thread::sleep_for(500ms);
    picture = display_->capture(*window);
    ASSERT_TRUE(picture);
    colour_count = distinct_colours(*picture);
  }
  const auto path = std::filesystem::path(VEXA_TEST_PICTURES) / "start_menu.png";
  ASSERT_TRUE(vexa_render::gpu::write_png(path, static_cast<std::uint32_t>(picture->width),
                                          static_cast<std::uint32_t>(picture->height), picture->rgba));
  EXPECT_GT(colour_count, 16u) << "the menu window stayed flat: " << path;

  const auto play = play_button(hub_.base(), *window);
  ASSERT_TRUE(play) << "the menu laid out no «Играть» for the hub's game";
  // A game does not start before the player chose one.
  EXPECT_EQ(hub_.count("/api/games/collect/play"), 0u);
  EXPECT_FALSE(greeted_with_ticket(*server_));
  display_->click_at(window->x + static_cast<int>(play->left + play->width / 2),
                     window->y + static_cast<int>(play->top + play->height / 2));
  expect_joined_through_ticket(client);
  EXPECT_EQ(client.stop(SIGTERM, limits_.exit), 0) << client.output();
}

}  // namespace
