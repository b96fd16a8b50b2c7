// The menu's painting, read from the painter's operation log: every rectangle
// and text in order, with its place, size, colour and alignment, against the
// layout worked out by hand for a signed-in player, an incompatible listing
// and a failed listing in a small window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vexa_client/menu/menu.hpp"
#include "vexa_client/support/hub_server.hpp"
#include "vexa_client/support/painted_whole.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::menu {
namespace {

using namespace std::chrono_literals;
using vexa_render::ui::Align;
using vexa_render::ui::PaintOp;
using vexa_test::HubReply;

constexpr glm::vec4 backdrop{0.03F, 0.04F, 0.06F, 0.65F};
constexpr glm::vec4 panel{0.04F, 0.05F, 0.07F, 0.72F};
constexpr glm::vec4 main_text{1.0F, 1.0F, 1.0F, 1.0F};
constexpr glm::vec4 secondary{0.75F, 0.79F, 0.86F, 1.0F};
constexpr glm::vec4 warning{1.0F, 0.86F, 0.35F, 1.0F};
constexpr glm::vec4 main_button{0.16F, 0.36F, 0.78F, 0.95F};
constexpr glm::vec4 quiet_button{0.10F, 0.12F, 0.16F, 0.85F};
constexpr glm::vec4 disabled_button{0.10F, 0.12F, 0.16F, 0.45F};

// The operations a drawing should log, built up in order.
struct Expected {
  vexa_render::ui::UiPainter& painter;
  std::vector<PaintOp> ops;

  void rect(glm::vec2 at, glm::vec2 size, float radius, glm::vec4 colour) {
    ops.push_back(PaintOp{PaintOp::Kind::Rect, at, size, radius, 0, colour, Align::Start, {}});
  }
  void text(glm::vec2 at, std::uint32_t size, glm::vec4 colour, std::string words, Align align = Align::Start) {
    ops.push_back(PaintOp{PaintOp::Kind::Text, at, {}, 0.0F, size, colour, align, std::move(words)});
  }
  // A button with its right edge at `right`; returns its left edge.
  float button(float right, float top, std::string caption, glm::vec4 colour, bool enabled = true) {
    const glm::vec2 measured = painter.measure(caption, 17.0F);
    const float left = right - measured.x - 36.0F;
    rect({left, top}, {measured.x + 36.0F, 40.0F}, 10.0F, colour);
    text({left + 18.0F, top + (40.0F - measured.y) * 0.5F}, 17, enabled ? main_text : secondary, std::move(caption));
    return left;
  }
};

void expect_ops(std::span<const PaintOp> painted, const std::vector<PaintOp>& expected) {
  ASSERT_EQ(painted.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PaintOp& got = painted[i];
    const PaintOp& want = expected[i];
    const std::string where = "operation " + std::to_string(i) + " «" + want.text + "»";
    EXPECT_EQ(got.kind, want.kind) << where;
    EXPECT_EQ(got.text, want.text) << where;
    EXPECT_NEAR(got.position.x, want.position.x, 1e-3F) << where;
    EXPECT_NEAR(got.position.y, want.position.y, 1e-3F) << where;
    if (want.kind == PaintOp::Kind::Rect) {
      EXPECT_NEAR(got.size.x, want.size.x, 1e-3F) << where;
      EXPECT_NEAR(got.size.y, want.size.y, 1e-3F) << where;
      EXPECT_FLOAT_EQ(got.radius, want.radius) << where;
    } else {
      EXPECT_EQ(got.pixel_size, want.pixel_size) << where;
      EXPECT_EQ(got.align, want.align) << where;
    }
    EXPECT_EQ(got.colour, want.colour) << where;
  }
}

class MenuDrawing : public ::testing::Test {
 protected:
  MenuDrawing() {
    dir_ = std::filesystem::temp_directory_path() /
           ("vexa-menu-draw-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    painter_.set_op_log(true);
  }
  ~MenuDrawing() override { std::filesystem::remove_all(dir_); }

  // A menu whose first refresh has come back (listing and, with a token, who-am-I).
  Menu settled_menu(bool signed_in) {
    const auto token = dir_ / "device-token";
    if (signed_in) std::ofstream(token) << "nbd_token";
    Menu menu(hub_.base(), std::nullopt, token, "guest-tok", "Гость", false);
    for (int i = 0; i < 2000 && menu.busy(); ++i) {
      menu.poll();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(menu.busy());
    return menu;
  }

  std::span<const PaintOp> draw(Menu& menu, std::uint32_t width, std::uint32_t height) {
    painter_.set_screen(width, height);
    painter_.clear_ops();
    menu.draw(painter_, 1.0F);
    return painter_.ops();
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(hub_.port()); }

  std::filesystem::path dir_;
  vexa_test::TestHub hub_;
  vexa_render::ui::UiPainter painter_;
};

std::string listing(std::optional<int> second_protocol) {
  return "[" + vexa_test::listing_json("g0") + "," + vexa_test::listing_json("g1", second_protocol) + "]";
}

TEST_F(MenuDrawing, SignedInWithTwoGamesAtFullSize) {
  hub_.script("GET", "/api/games", {HubReply{200, listing(std::nullopt)}});
  hub_.script("GET", "/api/desktop/me", {HubReply{200, R"({"user":{"nick":"Аня"}})"}});
  Menu menu = settled_menu(true);
  const auto painted = draw(menu, 1600, 900);

  // Panel 760 wide in the middle, 48 from the top, two rows: 2·58 + 300 high.
  Expected want{painter_, {}};
  want.rect({0, 0}, {1600, 900}, 0, backdrop);
  want.rect({420, 48}, {760, 416}, 18, panel);
  want.text({444, 72}, 30, main_text, "Игры Pelora");
  want.text({1156, 80}, 15, secondary, address(), Align::End);
  want.text({444, 130}, 18, main_text, "Вы вошли как Аня");
  const float sign_out = want.button(1156, 122, "Выйти", main_button);
  float play[2];
  for (int row = 0; row < 2; ++row) {
    const float y = 176.0F + 58.0F * static_cast<float>(row);
    want.text({444, y + 6}, 20, main_text, "Игра g" + std::to_string(row));
    want.text({444, y + 32}, 14, secondary, "игроков 3 из 16");
    play[row] = want.button(1156, y + 6, "Играть", main_button);
  }
  // Bottom line 24 + 40 above the panel's bottom at 464.
  const float offline = want.button(1156, 400, "Без сервера", quiet_button);
  const float refresh = want.button(offline - 12, 400, "Обновить", quiet_button);
  want.text({444, 412}, 13, secondary, "клиент 0.1.0 · протокол 24");
  expect_ops(painted, want.ops);

  // Every enabled button is registered, in painting order, where it was painted.
  const std::vector<std::pair<Act::Kind, float>> registered = {
      {Act::Kind::SignOut, sign_out}, {Act::Kind::Play, play[0]}, {Act::Kind::Play, play[1]},
      {Act::Kind::Offline, offline}, {Act::Kind::Refresh, refresh}};
  ASSERT_EQ(menu.buttons().size(), registered.size());
  for (std::size_t i = 0; i < registered.size(); ++i) {
    EXPECT_EQ(menu.buttons()[i].act.kind, registered[i].first) << i;
    EXPECT_FLOAT_EQ(menu.buttons()[i].rect.left, registered[i].second) << i;
    EXPECT_FLOAT_EQ(menu.buttons()[i].rect.height, 40.0F) << i;
  }
  EXPECT_EQ(menu.buttons()[2].act.slug, "g1");
}

TEST_F(MenuDrawing, AnIncompatibleGameWarnsAndPaintsPlayDisabled) {
  hub_.script("GET", "/api/games", {HubReply{200, listing(23)}});
  Menu menu = settled_menu(false);
  menu.show("старое");
  const auto painted = draw(menu, 1600, 900);

  Expected want{painter_, {}};
  want.rect({0, 0}, {1600, 900}, 0, backdrop);
  want.rect({420, 48}, {760, 416}, 18, panel);
  want.text({444, 72}, 30, main_text, "Игры Pelora");
  want.text({1156, 80}, 15, secondary, address(), Align::End);
  want.text({444, 130}, 18, main_text, "Вы играете гостем");
  want.button(1156, 122, "Войти", main_button);
  want.text({444, 168}, 16, warning, "старое");
  want.text({444, 198}, 16, warning,
            "Версия клиента не подходит стенду (протокол 24, на стенде 23): скачайте клиент заново на " + address() +
                "/app");
  // The rows start 8 below the warning, at 236.
  want.text({444, 242}, 20, main_text, "Игра g0");
  want.text({444, 268}, 14, secondary, "игроков 3 из 16");
  want.button(1156, 242, "Играть", disabled_button, false);
  want.text({444, 300}, 20, main_text, "Игра g1");
  want.text({444, 326}, 14, secondary, "игроков 3 из 16");
  want.button(1156, 300, "Играть", disabled_button, false);
  const float offline = want.button(1156, 400, "Без сервера", quiet_button);
  want.button(offline - 12, 400, "Обновить", quiet_button);
  want.text({444, 412}, 13, secondary, "клиент 0.1.0 · протокол 24");
  expect_ops(painted, want.ops);

  // Painted but not clickable: no play button is registered.
  ASSERT_EQ(menu.buttons().size(), 3U);
  EXPECT_EQ(menu.buttons()[0].act.kind, Act::Kind::SignIn);
  EXPECT_EQ(menu.buttons()[1].act.kind, Act::Kind::Offline);
  EXPECT_EQ(menu.buttons()[2].act.kind, Act::Kind::Refresh);
}

TEST_F(MenuDrawing, AFailedListingInASmallWindow) {
  hub_.script("GET", "/api/games", {HubReply{503, ""}});
  Menu menu = settled_menu(false);
  const auto painted = draw(menu, 400, 300);

  // Margin 6 % of 300, panel 400 − 32 wide and 300 − 2·18 high.
  Expected want{painter_, {}};
  want.rect({0, 0}, {400, 300}, 0, backdrop);
  want.rect({16, 18}, {368, 264}, 18, panel);
  want.text({40, 42}, 30, main_text, "Игры Pelora");
  want.text({360, 50}, 15, secondary, address(), Align::End);
  want.text({40, 100}, 18, main_text, "Вы играете гостем");
  want.button(360, 92, "Войти", main_button);
  want.text({40, 146}, 16, warning, "Список игр: список игр: хаб ответил 503 Service Unavailable");
  const float offline = want.button(360, 218, "Без сервера", quiet_button);
  want.button(offline - 12, 218, "Обновить", quiet_button);
  want.text({40, 230}, 13, secondary, "клиент 0.1.0 · протокол 24");
  expect_ops(painted, want.ops);
}

// Mended: a 7 MB game title or signed-in name spent the frame's glyphs off
// screen and left the buttons and the version line undrawn. Each text is now
// cut to what the screen shows before layout.
TEST_F(MenuDrawing, AHugeTitleOrNameLeavesEveryButtonAndTheVersionDrawn) {
  const std::string huge(7'000'000, 'i');
  struct Case {
    const char* name;
    std::string games;
    std::string me;
  };
  const Case cases[] = {
      {"title", R"([{"slug":"g0","title":")" + huge + R"(","description":"d","players":3,"max":16}])", R"({"user":{"nick":"Аня"}})"},
      {"name", "[" + vexa_test::listing_json("g0") + "]", R"({"user":{"nick":")" + huge + R"("}})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub_.script("GET", "/api/games", {HubReply{200, c.games}});
    hub_.script("GET", "/api/desktop/me", {HubReply{200, c.me}});
    Menu menu = settled_menu(true);
    ASSERT_TRUE(menu.games() && *menu.games() && menu.user_name());
    painter_.vertices().clear();
    const auto painted = draw(menu, 1600, 900);
    EXPECT_EQ(painter_.vertices().size(), vexa_test::vertices_of_whole_ops(painter_)) << "every laid-out text drawn whole";
    std::vector<std::string> texts;
    for (const PaintOp& op : painted) {
      if (op.kind == PaintOp::Kind::Text) texts.push_back(op.text);
    }
    for (const char* own : {"Выйти", "Играть", "Без сервера", "Обновить", "клиент 0.1.0 · протокол 24"}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), own), texts.end()) << own;
    }
    for (const std::string& text : texts) EXPECT_LE(text.size(), 8U * 1024U) << "a text is cut to what a screen shows";
    std::filesystem::remove(dir_ / "device-token");
  }
}

// Mended: a long title or name was cut only at the screen's edge, so it ran
// on behind its row's button and past the panel. Each now ends before the
// button beside it, cut at a character, and still fills most of its room.
TEST_F(MenuDrawing, ALongTitleOrNameEndsBeforeTheButtonInItsRow) {
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "Ш";
  struct Case {
    const char* name;
    std::string title;
    std::string nick;
    std::string shown;  // what the text to check starts with
    Act::Kind beside;   // the button in its row
  };
  const Case cases[] = {
      {"title", wide, "Аня", "Ш", Act::Kind::Play},
      {"name", "Игра", wide, "Вы вошли как Ш", Act::Kind::SignOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub_.script("GET", "/api/games",
                {HubReply{200, R"([{"slug":"g0","title":")" + c.title + R"(","description":"d","players":3,"max":16}])"}});
    hub_.script("GET", "/api/desktop/me", {HubReply{200, R"({"user":{"nick":")" + c.nick + R"("}})"}});
    Menu menu = settled_menu(true);
    const auto painted = draw(menu, 1600, 900);
    const auto drawn = std::find_if(painted.begin(), painted.end(),
                                    [&](const PaintOp& op) { return op.text.starts_with(c.shown); });
    ASSERT_NE(drawn, painted.end());
    const auto button = std::find_if(menu.buttons().begin(), menu.buttons().end(),
                                     [&](const Button& b) { return b.act.kind == c.beside; });
    ASSERT_NE(button, menu.buttons().end());
    // The panel's inner left is 444; the button's left edge is the room's end.
    const float room = button->rect.left - 444.0F;
    EXPECT_FLOAT_EQ(drawn->position.x, 444.0F);
    EXPECT_LE(drawn->position.x + drawn->size.x, button->rect.left) << drawn->text;
    EXPECT_GT(drawn->size.x, room / 2.0F) << "cut no shorter than it must be";
    EXPECT_LT(drawn->text.size(), c.title.size() + c.nick.size());
    EXPECT_TRUE(vexa_core::text::is_valid_utf8(drawn->text)) << "cut at a character";
    std::filesystem::remove(dir_ / "device-token");
  }
}

}  // namespace
}  // namespace vexa_client::menu
