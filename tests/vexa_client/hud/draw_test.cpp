// The HUD's layout, read from the painter's operation log: which texts are
// painted in which order, where the rectangles and buttons go, and the rules
// for labels, the narrow-screen scoreboard, bars and cut item names.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <string>
#include <vector>

#include "vexa_client/hud/colours.hpp"
#include "vexa_client/hud/draw.hpp"
#include "vexa_client/hud/hud.hpp"
#include "vexa_client/support/painted_whole.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::hud {
namespace {

using game::Hud;
using input::ButtonId;
using input::ScreenButton;
using vexa_render::ui::PaintOp;
using vexa_render::ui::UiPainter;

// SetUp gives the painter these sizes, and every expected position below is worked out from them.
constexpr float screen_width = 1280.0F;
constexpr float screen_height = 720.0F;

class HudDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    painter.set_screen(static_cast<std::uint32_t>(screen_width), static_cast<std::uint32_t>(screen_height));
    // With the op log on, ops() keeps each paint call, and the tests read layout from those ops.
    painter.set_op_log(true);
  }

  std::vector<ScreenButton> paint(HudView view) {
    // Old ops are cleared so that ops() holds only this draw. Vertices are not cleared here; tests
    // that count vertices clear them themselves.
    painter.clear_ops();
    return draw(painter, view);
  }
  HudView view_of(const Hud& hud) { return HudView{.hud = hud}; }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // A text op whose colour sums to zero (the black copy painted first) is skipped, so each
    // visible string is listed once and in paint order.
    for (const PaintOp& op : painter.ops()) {
      if (op.kind == PaintOp::Kind::Text && op.colour.r + op.colour.g + op.colour.b > 0.0F) out.push_back(op.text);
    }
    return out;
  }
  // The last text op with exactly this text (the shadow comes first, the text itself last).
  const PaintOp* text_op(std::string_view text) const {
    const PaintOp* found = nullptr;
    for (const PaintOp& op : painter.ops()) {
      if (op.kind == PaintOp::Kind::Text && op.text == text) found = &op;
    }
    return found;
  }
  std::size_t rect_count() const {
    return static_cast<std::size_t>(std::count_if(painter.ops().begin(), painter.ops().end(),
                                                  [](const PaintOp& op) { return op.kind == PaintOp::Kind::Rect; }));
  }
  glm::vec2 measure(std::string_view text, float size) { return painter.measure(text, size); }

  UiPainter painter;
};

// Positions and sizes are compared within 1e-3, since they come from float arithmetic on measured
// text.
void expect_button(const ScreenButton& button, ButtonId id, glm::vec2 at, glm::vec2 size, const char* what) {
  EXPECT_EQ(button.id, id) << what;
  EXPECT_NEAR(button.left, at.x, 1e-3F) << what;
  EXPECT_NEAR(button.top, at.y, 1e-3F) << what;
  EXPECT_NEAR(button.width, size.x, 1e-3F) << what;
  EXPECT_NEAR(button.height, size.y, 1e-3F) << what;
}

TEST(HudColours, SrgbScaleAndBrighten) {
  // 0.002 falls in the linear segment and is scaled by 12.92, while 0.5 uses the 2.4 power curve.
  // Out-of-range input is bounded: 2 gives 1 and -1 gives 0.
  const vexa_core::Rgb srgb = to_srgb({0.0F, 0.002F, 0.5F});
  EXPECT_FLOAT_EQ(srgb.x, 0.0F);
  EXPECT_FLOAT_EQ(srgb.y, 0.002F * 12.92F);
  EXPECT_NEAR(srgb.z, 1.055F * std::pow(0.5F, 1.0F / 2.4F) - 0.055F, 1e-6F);
  const vexa_core::Rgb bounded = to_srgb({2.0F, -1.0F, 1.0F});
  EXPECT_NEAR(bounded.x, 1.0F, 1e-6F);
  EXPECT_EQ(bounded.y, 0.0F);
  EXPECT_NEAR(bounded.z, 1.0F, 1e-6F);
  // Each channel moves 45 % of the way to 1: 0 gives 0.45, and 0.5 gives 0.5 + 0.5 × 0.45 = 0.725.
  EXPECT_EQ(brighten({0.0F, 1.0F, 0.5F}), (vexa_core::Rgb{0.45F, 1.0F, 0.725F}));

  struct Case {
    const char* name;
    double factor;
    std::uint32_t width, height;
    float scale;
  };
  // A 1280×720 window at factor 1 gives 1, 4K gives 2.7, and factor 2 gives 2. The 8000×8000
  // screen stops at 4, and a NaN factor gives 1.
  for (const Case& c : {Case{"small window", 1.0, 1280, 720, 1.0F}, Case{"4k", 1.0, 3840, 2160, 2.7F},
                        Case{"hidpi", 2.0, 1280, 720, 2.0F}, Case{"huge", 1.0, 8000, 8000, 4.0F},
                        Case{"nan factor", NAN, 1280, 720, 1.0F}}) {
    EXPECT_FLOAT_EQ(ui_scale(c.factor, c.width, c.height), c.scale) << c.name;
  }
}

TEST_F(HudDrawing, StepsPaintInOrderWithTheirExactTexts) {
  Hud hud;
  hud.teams = {{"Красные", {1, 0, 0}, 3}};
  hud.roster = {{0, "Игрок", 5, true, true}, {std::nullopt, "Гость", 1, false, false}};
  hud.matches = {{"арена", 2, vexa_core::world::RoundPhase::Countdown}};
  hud.texts = {{"top", {"Собери кубики", {1, 1, 1}}}, {"center", {"3", {1, 0.5F, 0}}}, {"bottom", {"внизу", {1, 1, 1}}},
               {"side", {"никогда", {1, 1, 1}}}};
  hud.buttons = {{"go", "Вперёд"}};
  hud.announcements = {{"первое", 1.0F}, {"погасло", 0.0F}};
  hud.prompt = "Открыть";
  hud.inventory = {{"Кристаллы", 3}};
  hud.slots = 2;
  hud.selected = 0;
  hud.missing = "Стрелы";
  const std::vector<vexa_game::validate::Action> actions = {{.name = "jump", .key = "KeyQ", .label = "Прыжок"}};
  HudView view = view_of(hud);
  view.actions = actions;
  view.key_hints = true;
  view.hint = "WASD: ходить";
  view.down_toggle = down_on;
  paint(view);
  // Only visible texts appear: the "side" slot and the faded "погасло" are missing. "▶" marks the
  // own player and "(отошёл)" a disconnected one. The use prompt gets an [F] key hint and the
  // action a [Q] one because key_hints is on, and "Кристаллы" is cut to seven characters.
  const std::vector<std::string> expected = {
      "Красные", "3", "▶ Игрок", "5", "Гость (отошёл)", "1", "матч: арена · старт", "2", "Собери кубики", "Вперёд",
      "первое", "3", "внизу", "[F]  Открыть", "Вниз ✓", "Кристал", "3", "1", "нет: Стрелы", "WASD: ходить",
      "[Q]  Прыжок"};
  EXPECT_EQ(texts(), expected);
}

TEST_F(HudDrawing, TopTextStartsBelowTheScoreboardOnlyWhenTheyMeet) {
  Hud hud;
  hud.texts = {{"top", {"Раунд", {1, 1, 1}}}};
  paint(view_of(hud));
  const glm::vec2 m = measure("Раунд", 19.0F);
  ASSERT_NE(text_op("Раунд"), nullptr);
  // Without a scoreboard the top text sits 8 below the 14 margin, centred on the screen. Its pill
  // reaches 16 past each side, is 16 taller than the text and has a radius of half its height.
  EXPECT_FLOAT_EQ(text_op("Раунд")->position.y, 14.0F + 8.0F);
  EXPECT_FLOAT_EQ(text_op("Раунд")->position.x, screen_width / 2.0F);
  const PaintOp& pill = painter.ops().front();
  EXPECT_EQ(pill.kind, PaintOp::Kind::Rect);
  EXPECT_FLOAT_EQ(pill.position.x, screen_width / 2.0F - m.x / 2.0F - 16.0F);
  EXPECT_FLOAT_EQ(pill.size.y, m.y + 16.0F);
  EXPECT_FLOAT_EQ(pill.radius, m.y / 2.0F + 8.0F);

  // A scoreboard wide enough to reach past the middle pushes the pill down.
  hud.teams = {{std::string(60, 'W'), {0, 0, 1}, 0}};
  paint(view_of(hud));
  const PaintOp& board = painter.ops().front();
  ASSERT_LT(board.position.x, screen_width / 2.0F);
  EXPECT_FLOAT_EQ(text_op("Раунд")->position.y, 14.0F + board.size.y + 8.0F + 8.0F);
}

TEST_F(HudDrawing, NarrowScreenScoreboardKeepsOnlyTheTeams) {
  Hud hud;
  hud.teams = {{"Синие", {0, 0, 1}, 2}};
  hud.roster = {{0, "Игрок", 5, true, true}};
  // Under scale 2 the logical width is 1100 / 2 = 550, below 560, so the roster is hidden and the
  // teams remain. At scale 1 the width is 1100, and the roster is back.
  painter.set_screen(1100, 700);  // at scale 2 that is 550 < 560
  HudView view = view_of(hud);
  view.scale = 2.0F;
  paint(view);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Синие", "2"}));
  view.scale = 1.0F;
  paint(view);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Синие", "2", "▶ Игрок", "5"}));
  // Without teams the roster shows on any width.
  hud.teams.clear();
  view.scale = 2.0F;
  paint(view);
  EXPECT_EQ(texts(), (std::vector<std::string>{"▶ Игрок", "5"}));
}

TEST_F(HudDrawing, ButtonsLandWhereTheirStepsPutThem) {
  Hud hud;
  hud.buttons = {{"a", "Старт"}, {"b", "Стоп"}};
  hud.prompt = "Взять";
  hud.inventory = {{"Мяч", 1}, {"Ключ", 2}};
  hud.slots = 3;
  hud.selected = 1;
  hud.hold_release = true;
  const std::vector<vexa_game::validate::Action> actions = {
      {.name = "wave", .label = "Помахать"}, {.name = "hidden"}, {.name = "jump", .key = "Digit1", .label = "Прыжок"}};
  HudView view = view_of(hud);
  view.actions = actions;
  view.aim_on = true;
  view.down_toggle = down_off;
  const auto buttons = paint(view);

  const glm::vec2 start = measure("Старт", 16.0F);
  const glm::vec2 stop = measure("Стоп", 16.0F);
  const glm::vec2 prompt = measure("Взять", 18.0F);
  const glm::vec2 down = measure("Вниз", 16.0F);
  const glm::vec2 aim = measure("Прицел ✓", 16.0F);
  const glm::vec2 apply = measure("Применить", 16.0F);
  const glm::vec2 wave = measure("Помахать", 16.0F);
  const glm::vec2 jump = measure("Прыжок", 16.0F);
  // Cells are 58 square every 64 pixels, starting at 14 and 102 above the bottom.
  const float cells_top = screen_height - 102.0F;
  const float prompt_top = screen_height - 210.0F;
  // At 720 pixels this is min(584, 510 − 8) = 502, so the action column starts 8 above the use
  // button.
  const float first_bottom = std::min(screen_height - 136.0F, prompt_top - 8.0F);
  // Actions stack upward: the jump button sits under the wave button's height plus its 24 padding,
  // an 8 gap, and its own height plus 24.
  const float jump_top = first_bottom - wave.y - 24.0F - 8.0F - jump.y - 24.0F;

  // The order is script buttons, use, down, three slots, aim, apply, then actions: 2 + 1 + 1 + 3 +
  // 1 + 1 + 2 = 11.
  ASSERT_EQ(buttons.size(), 11U);
  expect_button(buttons[0], ButtonId::script(0), {14, 14}, {start.x + 36, start.y + 24}, "first script button");
  expect_button(buttons[1], ButtonId::script(1), {14, 14 + start.y + 32}, {stop.x + 36, stop.y + 24}, "second script button");
  expect_button(buttons[2], ButtonId::use(), {screen_width / 2 - prompt.x / 2 - 22, prompt_top},
                {prompt.x + 44, prompt.y + 24}, "use");
  expect_button(buttons[3], ButtonId::down(), {screen_width - 14 - down.x - 36, screen_height / 2 - down.y},
                {down.x + 36, down.y + 24}, "down");
  for (std::uint8_t i = 0; i < 3; ++i) {
    expect_button(buttons[4 + i], ButtonId::slot(i), {14.0F + i * 64.0F, cells_top}, {58, 58}, "slot");
  }
  expect_button(buttons[7], ButtonId::aim(), {screen_width - 14 - aim.x - 36, cells_top - aim.y - 24 - 8},
                {aim.x + 36, aim.y + 24}, "aim");
  // Apply sits 8 right of the last cell, centred on the 58-pixel cell height (29 is half of 58).
  expect_button(buttons[8], ButtonId::apply(), {14.0F + 3 * 64.0F + 8.0F, cells_top + 29.0F - (apply.y + 24) / 2},
                {apply.x + 36, apply.y + 24}, "apply");
  expect_button(buttons[9], ButtonId::action(0), {screen_width - 14 - wave.x - 36, first_bottom - wave.y - 24},
                {wave.x + 36, wave.y + 24}, "first action");
  // The unlabelled action gets no button but still counts.
  expect_button(buttons[10], ButtonId::action(2), {screen_width - 14 - jump.x - 36, jump_top},
                {jump.x + 36, jump.y + 24}, "third action");
  // The label is painted bare, with no "[1]", because key_hints is off.
  ASSERT_NE(text_op("Прыжок"), nullptr);  // no key hints outside keyboard mode
}

TEST_F(HudDrawing, ApplyButtonMovesAboveTheCellsWhenTheRowIsFull) {
  Hud hud;
  hud.inventory = {{"a", 1}};
  hud.slots = 19;  // 14 + 19 × 64 + 8 leaves no room on 1280 pixels
  hud.selected = 0;
  const auto buttons = paint(view_of(hud));
  const glm::vec2 apply = measure("Применить", 16.0F);
  ASSERT_EQ(buttons.back().id, ButtonId::apply());
  expect_button(buttons.back(), ButtonId::apply(), {14, screen_height - 102 - apply.y - 24 - 8},
                {apply.x + 36, apply.y + 24}, "apply");
  // Keyboard mode has neither aim nor apply button, but the throw hint.
  HudView keys = view_of(hud);
  keys.key_hints = true;
  // In keyboard mode only the 19 slot cells are buttons.
  EXPECT_EQ(paint(keys).size(), 19U);
  EXPECT_NE(text_op("держать и отпустить: применить   G: бросить"), nullptr);
  hud.hold_release = false;
  paint(keys);
  // Without hold_release the hint drops its first part and keeps the throw key.
  EXPECT_NE(text_op("G: бросить"), nullptr);
}

TEST_F(HudDrawing, ItemNamesAreCutBetweenCharacters) {
  Hud hud;
  // Four items on two slots give four cells. Names are cut to seven characters, counting the emoji
  // as one, so "ab😀cdefgh" becomes "ab😀cdef" and no multibyte character is split.
  hud.inventory = {{"Кристаллы", 1}, {"ab😀cdefgh", 1}, {"ключ", 1}, {"x", 1}};
  hud.slots = 2;  // more items than slots: one cell per item
  const auto buttons = paint(view_of(hud));
  EXPECT_EQ(buttons.size(), 4U);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Кристал", "ab😀cdef", "ключ", "x"}));
}

// Mended: texts from a server have any length. A 50 MB screen text, a 7 MB
// player name and a long announcement once made a quad per glyph every frame
// and the window never drew; now each is cut to what a screen can show and
// the frame stops at its glyph budget.
TEST_F(HudDrawing, ServerTextsOfAnyLengthDrawWithinOneFramesGlyphs) {
  std::string screen_text;
  while (screen_text.size() < 50'000'000) screen_text += "Собери кубики! ";
  Hud hud;
  hud.texts = {{"top", {screen_text, {1, 1, 1}}}};
  hud.roster = {{0, screen_text.substr(0, 7'000'000), 5, true, true}};
  hud.announcements = {{screen_text.substr(0, 1'000'000), 1.0F}};
  const auto start = std::chrono::steady_clock::now();
  paint(view_of(hud));
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0) << "a frame of huge texts, sanitizers included";
  // Each rect takes 6 vertices, so this allows 64 rects on top of 6 vertices for each glyph of the
  // frame's budget.
  constexpr std::size_t rect_vertices = 6 * 64;  // far more than the panels, pills and bars of this HUD
  EXPECT_LE(painter.vertices().size(), vexa_render::ui::max_frame_glyphs * 6 + rect_vertices);
  for (const PaintOp& op : painter.ops()) {
    // Cyrillic takes two UTF-8 bytes and spaces and "!" one, so a text cut to max_text_characters
    // is at most twice that many bytes.
    EXPECT_LE(op.text.size(), 2 * vexa_render::ui::max_text_characters) << "two bytes a character at most here";
  }
}

// Mended: a 2 MiB top text spent the frame's glyphs off screen and hid every
// text after it, the client's own hints included. Each text is now cut to
// what its place shows, so one huge text leaves the others drawn.
TEST_F(HudDrawing, OneHugeTextLeavesEveryOtherTextDrawn) {
  // 2 << 20 bytes is 2 MiB, either as one unbroken line or as many short lines.
  const std::string one_line(2 << 20, 'i');
  std::string short_lines;
  while (short_lines.size() < (2 << 20)) short_lines += "Собери\n";
  struct Case {
    const char* name;
    void (*place)(Hud&, const std::string&);
    // Capture-free lambdas convert to the place function pointer, and huge refers to one of the
    // two strings above, which outlive the loop.
    const std::string& huge;
  };
  const auto top = [](Hud& hud, const std::string& huge) { hud.texts[0].second.text = huge; };
  const auto centre = [](Hud& hud, const std::string& huge) { hud.texts[1].second.text = huge; };
  const auto name = [](Hud& hud, const std::string& huge) { hud.roster[0].name = huge; };
  const auto news = [](Hud& hud, const std::string& huge) { hud.announcements[0].first = huge; };
  const auto caption = [](Hud& hud, const std::string& huge) { hud.buttons[0].second = huge; };
  for (const Case& c : {Case{"top, one line", top, one_line}, Case{"top, many lines", top, short_lines},
                        Case{"centre", centre, short_lines}, Case{"player name", name, one_line},
                        Case{"player name of lines", name, short_lines}, Case{"announcement", news, one_line},
                        Case{"script button", caption, short_lines}}) {
    SCOPED_TRACE(c.name);
    Hud hud;
    hud.roster = {{std::nullopt, "Игрок", 5, true, true}};
    hud.texts = {{"top", {"Раунд", {1, 1, 1}}}, {"center", {"3", {1, 1, 1}}}, {"bottom", {"внизу", {1, 1, 1}}}};
    hud.buttons = {{"go", "Вперёд"}};
    hud.announcements = {{"первое", 1.0F}};
    hud.prompt = "Открыть";
    hud.inventory = {{"Мяч", 1}};
    hud.slots = 1;
    hud.selected = 0;
    hud.hold_release = false;
    c.place(hud, c.huge);
    const std::vector<vexa_game::validate::Action> actions = {{.name = "jump", .key = "KeyQ", .label = "Прыжок"}};
    HudView view = view_of(hud);
    view.actions = actions;
    view.key_hints = true;
    view.hint = "WASD: ходить";
    // paint clears only ops, so vertices are cleared here to compare this frame's vertex count
    // against its ops.
    painter.vertices().clear();
    paint(view);
    EXPECT_EQ(painter.vertices().size(), vexa_test::vertices_of_whole_ops(painter)) << "every laid-out text drawn whole";
    // Each of these is a text the client adds itself, and each must still be painted whatever
    // place holds the huge text.
    for (const char* own : {"[F]  Открыть", "Мяч", "G: бросить", "WASD: ходить", "[Q]  Прыжок"}) {
      EXPECT_NE(text_op(own), nullptr) << own;
    }
    for (const PaintOp& op : painter.ops()) {
      EXPECT_LE(op.text.size(), 8U * 1024U) << "a text is cut to what a screen shows";
    }
  }
}

TEST_F(HudDrawing, LabelsFadeWithDistanceAndStayOnScreen) {
  const glm::mat4 projection = glm::perspective(glm::radians(60.0F), screen_width / screen_height, 0.1F, 500.0F);
  // The camera sits at the origin looking down −z with a 60° vertical field of view, so a label's
  // z gives its distance.
  const glm::mat4 view_matrix = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
  Hud hud;
  hud.labels = {
      {"далеко", std::nullopt, {0, 0, -45}, true},     // at the end of the name-tag range
      {"близко", std::nullopt, {0, 0, -33.75F}, true},  // fade starts
      {"позади", std::nullopt, {0, 0, 5}, true},
      {"сбоку", std::nullopt, {60, 0, -20}, false},    // far off the side of the view
      {"наверху", {{0, 0.2F, 0}}, {0, 11.5F, -20}, false},
  };
  HudView view = view_of(hud);
  view.view_proj = projection * view_matrix;
  view.render_origin = {0, 0, 0};
  paint(view);
  // The tag 45 away, the one behind the camera and the script label far to the side are not
  // painted. The tag at 33.75 is painted with full alpha.
  EXPECT_EQ(text_op("далеко"), nullptr);
  EXPECT_EQ(text_op("позади"), nullptr);
  EXPECT_EQ(text_op("сбоку"), nullptr);
  ASSERT_NE(text_op("близко"), nullptr);
  EXPECT_FLOAT_EQ(text_op("близко")->colour.a, 1.0F);
  EXPECT_EQ(text_op("близко")->align, vexa_render::ui::align_centre);
  // A script label near the top edge is pushed down to the margin and sits on a plate.
  const PaintOp* top = text_op("наверху");
  ASSERT_NE(top, nullptr);
  const glm::vec2 m = measure("наверху", 15.0F);
  // The label near the top edge is pushed down to the 12 margin, and its text sits 5 above that.
  EXPECT_FLOAT_EQ(top->position.y, 12.0F - 5.0F);
  EXPECT_GT(top->colour.g, top->colour.r);  // brightened team colour
  // Only the script label gets a plate; name tags get none. The plate is painted just before its
  // text, 18 wider than it.
  EXPECT_EQ(rect_count(), 1U);
  EXPECT_FLOAT_EQ(painter.ops()[painter.ops().size() - 2].size.x, m.x + 18.0F);
}

TEST_F(HudDrawing, BarsShowASliverAndWarnWhenLow) {
  Hud hud;
  hud.health = std::pair{5.0F, 0.0F};  // a zero maximum counts as 0.01: full
  hud.breath = std::pair{0.0F, 10.0F};
  HudView view = view_of(hud);
  view.charging = true;
  view.charge = 0.0F;
  view.cursor = glm::vec2(100, 200);
  paint(view);
  const auto ops = painter.ops();
  // Each of the three bars paints a back rect and then a fill rect, giving 6 ops.
  ASSERT_EQ(ops.size(), 6U);
  // A charge of 0 still shows a 2 % sliver, 2.4 of 120 pixels wide, centred on the cursor x (100 −
  // 60) and 28 below it.
  EXPECT_FLOAT_EQ(ops[1].size.x, 120.0F * 0.02F);  // charge fill
  EXPECT_FLOAT_EQ(ops[1].position.x, 100.0F - 60.0F);
  EXPECT_FLOAT_EQ(ops[1].position.y, 200.0F + 28.0F);
  // 5 over the 0.01 maximum fills the bar, which stays at 180 pixels wide.
  EXPECT_FLOAT_EQ(ops[3].size.x, 180.0F);  // health full
  EXPECT_FLOAT_EQ(ops[3].colour.g, 0.35F);
  // Empty breath shows the same 2 % sliver, in a red warning colour. Its back rect starts one
  // pixel higher, at 55.
  EXPECT_FLOAT_EQ(ops[5].size.x, 180.0F * 0.02F);  // breath empty, in its warning colour
  EXPECT_FLOAT_EQ(ops[5].colour.r, 1.0F);
  EXPECT_FLOAT_EQ(ops[5].position.y, 56.0F);
  EXPECT_FLOAT_EQ(ops[4].position.y, 55.0F);  // back one pixel larger
}

TEST_F(HudDrawing, AnnouncementsGoBelowAButtonColumnUnderThePill) {
  Hud hud;
  hud.texts = {{"top", {"Очень длинный заголовок раунда для проверки", {1, 1, 1}}}};
  hud.buttons = {{"a", "Кнопка с очень длинной подписью, шире половины экрана и ещё немного"}};
  hud.announcements = {{"новость", 1.0F}};
  paint(view_of(hud));
  const PaintOp* title = text_op("Очень длинный заголовок раунда для проверки");
  const PaintOp* button = text_op(hud.buttons[0].second);
  const PaintOp* news = text_op("новость");
  ASSERT_TRUE(title && button && news);
  // The next line starts 26 below the title text. The button's text sits 12 into it, and the
  // announcement goes under the button's text height plus 32.
  const float next_line = 14.0F + measure(title->text, 19.0F).y + 26.0F;
  EXPECT_FLOAT_EQ(button->position.y, next_line + 12.0F);
  EXPECT_FLOAT_EQ(news->position.y, next_line + measure(button->text, 16.0F).y + 32.0F);
}

}  // namespace
}  // namespace vexa_client::hud
