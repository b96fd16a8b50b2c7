// The UI painter's recording, layout, measuring and atlas packing on a fake
// font whose glyph sizes are known, so every position is computed by hand.

#include "vexa_render/ui/painter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "fake_rasteriser.hpp"
#include "vexa_core/text/utf8_decode.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_render::ui {
namespace {

using testing::FakeRasteriser;

struct Fixture {
  FakeRasteriser* font;
  UiPainter painter;

  explicit Fixture(std::optional<float> ascender = 0.75F) : Fixture(std::make_unique<FakeRasteriser>(ascender)) {}

 private:
  explicit Fixture(std::unique_ptr<FakeRasteriser> owned) : font(owned.get()), painter(std::move(owned)) {}
};

// The glyph quads of the recorded vertices: the top-left vertex of each.
std::vector<UiVertex> quad_corners(const std::vector<UiVertex>& vertices) {
  std::vector<UiVertex> corners;
  for (std::size_t i = 0; i < vertices.size(); i += 6) corners.push_back(vertices[i]);
  return corners;
}

TEST(UiPainter, ScreenSizeRaisesZeroToOne) {
  Fixture f;
  EXPECT_EQ(f.painter.set_screen(0, 600), glm::vec2(1.0F, 600.0F));
  EXPECT_EQ(f.painter.set_screen(800, 0), glm::vec2(800.0F, 1.0F));
  EXPECT_EQ(f.painter.screen(), glm::vec2(800.0F, 1.0F));
}

TEST(UiPainter, RectangleVerticesCarryShapeRadiusAndLinearColour) {
  Fixture f;
  f.painter.rect({10.0F, 20.0F}, {10.0F, 4.0F}, 9.0F, {1.0F, 0.5F, 0.0F, 0.5F});
  const auto& v = f.painter.vertices();
  ASSERT_EQ(v.size(), 6U);
  // Centre (15, 22), half (5, 2), grown by half a pixel: corners at (9.5, 19.5) and (20.5, 24.5).
  const glm::vec2 expected_positions[] = {{9.5F, 19.5F}, {20.5F, 19.5F}, {20.5F, 24.5F},
                                          {9.5F, 19.5F}, {20.5F, 24.5F}, {9.5F, 24.5F}};
  const float half_green = std::pow((0.5F + 0.055F) / 1.055F, 2.4F);  // about 0.214
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].position, expected_positions[i]);
    EXPECT_EQ(v[i].uv, glm::vec2(0.0F));
    EXPECT_EQ(glm::vec2(v[i].shape), expected_positions[i] - glm::vec2(15.0F, 22.0F));
    EXPECT_EQ(glm::vec2(v[i].shape.z, v[i].shape.w), glm::vec2(5.0F, 2.0F));
    EXPECT_EQ(v[i].params, glm::vec2(2.0F, 1.0F)) << "radius 9 is clamped to the half height 2";
    EXPECT_FLOAT_EQ(v[i].color.r, 0.5F);
    EXPECT_NEAR(v[i].color.g, half_green * 0.5F, 1e-6F);
    EXPECT_FLOAT_EQ(v[i].color.b, 0.0F);
    EXPECT_FLOAT_EQ(v[i].color.a, 0.5F);
  }
}

TEST(UiPainter, EmptyOrInvisibleRectanglesRecordNothing) {
  Fixture f;
  f.painter.rect({0, 0}, {0, 10}, 0, {1, 1, 1, 1});
  f.painter.rect({0, 0}, {10, -1}, 0, {1, 1, 1, 1});
  f.painter.rect({0, 0}, {10, 10}, 0, {1, 1, 1, 0});
  f.painter.text({0, 0}, 20, {1, 1, 1, 0}, align_start, TextStyle::Shadowed, "abc");
  EXPECT_TRUE(f.painter.vertices().empty());
}

TEST(UiPainter, TextSizeIsRoundedAndClamped) {
  const struct {
    float size;
    std::uint32_t px;
  } cases[] = {{3.0F, 6}, {200.0F, 160}, {12.5F, 13}, {12.49F, 12}, {-4.0F, 6}, {NAN, 6}, {INFINITY, 160}};
  for (const auto& c : cases) EXPECT_EQ(text_pixel_size(c.size), c.px) << c.size;
}

TEST(UiPainter, MeasuresWidestLineAndLineCount) {
  Fixture f;
  const float a20 = FakeRasteriser::glyph_advance(20);  // 10.25
  const float line = 25.0F;                             // round(1.25 × 20)
  const struct {
    std::string text;
    glm::vec2 size;
  } cases[] = {
      {"", {0.0F, line}},
      {"ab", {2 * a20, line}},
      {"a\nb", {a20, 2 * line}},
      {"abc\n", {3 * a20, 2 * line}},
      {"a\nbcd\nef", {3 * a20, 3 * line}},
      {"a b", {2 * a20 + FakeRasteriser::space_advance(20), line}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const glm::vec2 size = f.painter.measure(c.text, 20.0F);
    EXPECT_FLOAT_EQ(size.x, c.size.x);
    EXPECT_FLOAT_EQ(size.y, c.size.y);
  }
  EXPECT_FLOAT_EQ(f.painter.measure("ab", 3.0F).y, 8.0F) << "size 3 measures at 6 px: round(7.5)";
}

TEST(UiPainter, GlyphQuadsSitOnBaselineFromPen) {
  Fixture f;  // ascender 0.75 of the em
  f.painter.text_pass({10.4F, 100.0F}, 20, {1, 1, 1, 1}, align_start, "ab\nc");
  const auto& v = f.painter.vertices();
  ASSERT_EQ(v.size(), 18U);
  const auto corners = quad_corners(v);
  // Baseline of line 0: round(100 + 15) = 115; glyph top = baseline - (bottom + height) = 115 - 18.
  // Pen starts at round(10.4) = 10, the bearing is 1; the pen advances unrounded.
  EXPECT_EQ(corners[0].position, glm::vec2(11.0F, 97.0F));
  EXPECT_EQ(corners[1].position, glm::vec2(11.0F + 10.25F, 97.0F));
  EXPECT_EQ(corners[2].position, glm::vec2(11.0F, 97.0F + 25.0F)) << "line 1 is one line height lower";
  // The bottom-right vertex of the first quad spans the 20 × 20 bitmap.
  EXPECT_EQ(v[2].position, glm::vec2(31.0F, 117.0F));
  // Atlas places: 'a' at (0, 0), 'b' at (21, 0), 'c' at (42, 0).
  EXPECT_EQ(corners[1].uv, glm::vec2(21.0F / 1024.0F, 0.0F));
  EXPECT_EQ(v[8].uv, glm::vec2(41.0F / 1024.0F, 20.0F / 1024.0F));
  for (const UiVertex& vertex : v) {
    EXPECT_EQ(vertex.params, glm::vec2(0.0F, 0.0F));
    EXPECT_EQ(vertex.shape, glm::vec4(0.0F));
  }
}

TEST(UiPainter, AscentFallsBackWithoutLineMetrics) {
  Fixture f(std::nullopt);
  f.painter.text_pass({0.0F, 0.0F}, 20, {1, 1, 1, 1}, align_start, "a");
  // 0.8 × 20 = 16 below the top; the glyph's top is 18 above that.
  EXPECT_EQ(f.painter.vertices()[0].position.y, -2.0F);
}

TEST(UiPainter, AlignmentPlacesEachLineAgainstX) {
  const float a20 = FakeRasteriser::glyph_advance(20);
  const struct {
    std::uint8_t align_code;
    float first_line_pen;
    float second_line_pen;
  } cases[] = {
      {0, 200.0F, 200.0F},
      {1, std::round(200.0F - 3 * a20 / 2), std::round(200.0F - a20 / 2)},
      {2, std::round(200.0F - 3 * a20), std::round(200.0F - a20)},
      {7, std::round(200.0F - 3 * a20), std::round(200.0F - a20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.align_code});
    Fixture f;
    f.painter.text_pass({200.0F, 0.0F}, 20, {1, 1, 1, 1}, alignment(c.align_code), "abc\nd");
    const auto corners = quad_corners(f.painter.vertices());
    ASSERT_EQ(corners.size(), 4U);
    EXPECT_EQ(corners[0].position.x, c.first_line_pen + 1.0F);
    EXPECT_EQ(corners[3].position.x, c.second_line_pen + 1.0F);
  }
}

TEST(UiPainter, ShadowPassComesFirstOffsetAndDarkened) {
  const struct {
    float size;
    float offset;
  } cases[] = {{6.0F, 1.0F}, {20.0F, 1.0F}, {21.0F, 2.0F}, {160.0F, 11.0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Fixture f;
    f.painter.text({50.0F, 50.0F}, c.size, {1, 1, 1, 0.8F}, align_start, TextStyle::Shadowed, "a");
    const auto& v = f.painter.vertices();
    ASSERT_EQ(v.size(), 12U);
    EXPECT_EQ(v[0].position - v[6].position, glm::vec2(c.offset));
    EXPECT_EQ(v[0].color, glm::vec4(0.0F, 0.0F, 0.0F, 0.6F));
    EXPECT_EQ(v[6].color, glm::vec4(0.8F));
  }
}

// Mended: a server or a game may hand the painter a text of any length. A
// 50 MB one made a quad per glyph every frame (gigabytes of vertices, a
// window that never drew); it is now cut to what a screen can show before
// layout, at a character boundary, and a frame records a bounded number of glyphs.
TEST(UiPainter, HugeTextsAreCutBeforeLayoutAndAFrameHoldsBoundedGlyphs) {
  // "Ж" is two bytes; a stray lead byte in front shifts every boundary by one.
  std::string huge = "\xD0";
  while (huge.size() < 50'000'000) huge += "Жa\nЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ";
  const std::string_view shown = shown_text(huge);
  std::size_t characters = 0;
  for (std::size_t at = 0; at < shown.size(); ++characters) vexa_core::text::decode_utf8(shown, at);
  EXPECT_EQ(characters, max_text_characters);
  EXPECT_NE(static_cast<unsigned char>(huge[shown.size()]) & 0xC0U, 0x80U) << "the cut splits no character";

  Fixture f;
  const auto start = std::chrono::steady_clock::now();
  for (const Align align : {align_start, align_centre, align_end}) {
    f.painter.text({0, 0}, 6.0F, {1, 1, 1, 1}, align, TextStyle::Shadowed, huge);
    EXPECT_EQ(f.painter.vertices().size(), max_frame_glyphs * 6) << "one frame's glyphs, the rest of the text dropped";
    f.painter.vertices().clear();  // the UI pass takes the frame
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 60.0) << "three frames of a 50 MB text, sanitizers and a busy machine included";
  EXPECT_EQ(f.painter.measure(huge, 6.0F), f.painter.measure(shown, 6.0F));
  f.painter.set_op_log(true);
  f.painter.text_pass({0, 0}, 6, {1, 1, 1, 1}, align_start, huge);
  ASSERT_EQ(f.painter.ops().size(), 1U);
  EXPECT_EQ(f.painter.ops().back().text, shown);
  f.painter.set_op_log(false);
  f.painter.vertices().clear();

  // A frame that is full draws no more text, and the next one draws again.
  f.painter.text_pass({0, 0}, 6, {1, 1, 1, 1}, align_start, huge);
  f.painter.text_pass({0, 0}, 6, {1, 1, 1, 1}, align_start, "ab");
  EXPECT_EQ(f.painter.vertices().size(), max_frame_glyphs * 6);
  f.painter.vertices().clear();
  f.painter.text_pass({0, 0}, 6, {1, 1, 1, 1}, align_start, "ab");
  EXPECT_EQ(f.painter.vertices().size(), 12U);
}

TEST(UiPainter, TextsThatFitAreLaidOutWhole) {
  std::string longest;  // max_text_characters characters in half as many bytes again
  for (std::size_t k = 0; k < max_text_characters / 2; ++k) longest += "Ж";
  longest.append(max_text_characters - max_text_characters / 2, 'x');
  const std::string cases[] = {"", "a", "Счёт: 12", "две\nстроки\n", "a\xFF\xC3", std::string(max_text_characters, 'x'),
                               longest};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(shown_text(text), text);
    Fixture f;
    f.painter.set_op_log(true);
    f.painter.text_pass({3, 4}, 20, {1, 1, 1, 1}, align_centre, text);
    ASSERT_EQ(f.painter.ops().size(), 1U);
    EXPECT_EQ(f.painter.ops()[0].text, text) << "the painter log holds the text byte for byte";
  }
}

// A text is cut to its place before layout: glyph advances at 20 px are
// 10.25 (a space 6), so a line holds the characters that start before the width.
TEST(UiPainter, FittedKeepsWhatThePlaceShows) {
  struct Case {
    const char* name;
    std::string text;
    TextPlace place;
    std::string shown;
  };
  const Case cases[] = {
      {"fits whole", "Счёт: 12", {200.0F, 1}, "Счёт: 12"},
      {"empty", "", {0.0F, 1}, ""},
      {"no width", "ab", {0.0F, 3}, ""},
      {"cut where a character starts at the width", "abcdefgh", {30.75F, 1}, "abc"},
      {"a character starting inside is kept", "abcdefgh", {30.8F, 1}, "abcd"},
      {"never inside a character", "ЖЖЖЖЖЖ", {25.0F, 1}, "ЖЖЖ"},
      {"lines up to the place's", "a\nb\nc\nd", {100.0F, 3}, "a\nb\nc"},
      {"a trailing line break is a line", "a\n", {100.0F, 1}, "a"},
      {"lines that fit stay whole", "ab\ncd\nefghijk", {30.0F, 5}, "ab\ncd\nefg"},
      {"a line cut at the width ends the text", "abcdef\nx", {20.0F, 2}, "ab"},
  };
  Fixture f;
  for (const Case& c : cases) {
    EXPECT_EQ(f.painter.fitted(c.text, 20.0F, c.place), c.shown) << c.name;
  }
  // Cutting reads no further than the place: a huge text costs what it shows.
  const std::string huge(50'000'000, 'a');
  EXPECT_EQ(f.painter.fitted(huge, 20.0F, {1000.0F, 40}).size(), 98U);  // ceil(1000 / 10.25)
}

TEST(UiPainter, TheScreenPlaceHoldsEveryLineStartingOnIt) {
  Fixture f;
  f.painter.set_screen(2000, 1000);
  const TextPlace at_20 = f.painter.screen_place(20.0F);  // lines 25 apart
  EXPECT_EQ(at_20.width, 2000.0F);
  EXPECT_EQ(at_20.lines, 40U);
  f.painter.set_screen(2000, 1001);
  EXPECT_EQ(f.painter.screen_place(20.0F).lines, 41U);
  EXPECT_EQ(f.painter.screen_place(3.0F).lines, 126U) << "measured at the clamped 6 px, lines 8 apart";
  // A small window counts as the full one: it crops what it cannot show.
  f.painter.set_screen(400, 300);
  EXPECT_EQ(f.painter.screen_place(20.0F).width, 1600.0F);
  EXPECT_EQ(f.painter.screen_place(20.0F).lines, 36U);
}

TEST(UiPainter, GlyphsAreRasterisedOncePerCharacterAndSize) {
  Fixture f;
  f.painter.text_pass({0, 0}, 20, {1, 1, 1, 1}, align_end, "aaa");
  f.painter.measure("a", 20.0F);
  EXPECT_EQ(f.font->rasterised, 1);
  f.painter.glyph(U'a', 21);
  EXPECT_EQ(f.font->rasterised, 2);
  EXPECT_EQ(f.painter.uploads().size(), 2U);
}

TEST(UiPainter, CharactersTheFontLacksDrawAsQuestionMark) {
  Fixture f;
  const Glyph question = f.painter.glyph(U'?', 20);
  for (const char32_t lacking : {U'\u4E00', U'\U0001F600', vexa_core::text::replacement_character}) {
    const Glyph g = f.painter.glyph(lacking, 20);
    EXPECT_EQ(g.width, question.width);
    EXPECT_EQ(g.advance, question.advance);
    EXPECT_EQ(f.painter.uploads().back().bitmap.front(), FakeRasteriser::mark(U'?'));
  }
}

TEST(UiPainter, IllFormedUtf8DrawsQuestionMarks) {
  Fixture f;
  f.painter.text_pass({0, 0}, 20, {1, 1, 1, 1}, align_start, "a\xFF\xC3");
  ASSERT_EQ(f.painter.vertices().size(), 18U);
  EXPECT_EQ(f.painter.uploads().size(), 2U) << "'a', then '?' once: both bad sequences are U+FFFD";
}

// Mended: white space the font lacks (a tab, a carriage return, the U+2000
// spaces, the ideographic space) advances like a space and draws nothing,
// where the missing-glyph box used to show.
TEST(UiPainter, WhiteSpaceTheFontLacksAdvancesLikeASpace) {
  const char32_t lacking[] = {U'\t',     U'\r',     U'\v',     U'\u0085', U'\u00A0', U'\u2000',
                              U'\u2003', U'\u200A', U'\u2028', U'\u202F', U'\u205F', U'\u3000'};
  for (const char32_t c : lacking) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    Fixture f;
    EXPECT_TRUE(vexa_core::text::is_white_space(c));
    const Glyph g = f.painter.glyph(c, 20);
    EXPECT_EQ(g.width, 0U);
    EXPECT_EQ(g.height, 0U);
    EXPECT_FLOAT_EQ(g.advance, FakeRasteriser::space_advance(20));
    EXPECT_TRUE(f.painter.uploads().empty());
  }
  Fixture f;
  f.painter.text_pass({0, 0}, 20, {1, 1, 1, 1}, align_start, "a\tb\u3000c");
  const auto corners = quad_corners(f.painter.vertices());
  ASSERT_EQ(corners.size(), 3U);
  const float step = FakeRasteriser::glyph_advance(20) + FakeRasteriser::space_advance(20);
  EXPECT_FLOAT_EQ(corners[1].position.x - corners[0].position.x, step);
  EXPECT_FLOAT_EQ(corners[2].position.x - corners[1].position.x, step);
  for (const Upload& upload : f.painter.uploads()) EXPECT_NE(upload.bitmap.front(), testing::missing_glyph_mark);
  EXPECT_FALSE(vexa_core::text::is_white_space(U'\u200B')) << "zero width space is no White_Space";
  EXPECT_FALSE(vexa_core::text::is_white_space(U'a'));
}

TEST(UiPainter, AtlasRowWrapCountsTheOnePixelGap) {
  // Glyphs of the fake font are px × px.
  Fixture f;
  EXPECT_EQ(f.painter.glyph(U'a', 500), (Glyph{0, 0, 500, 500, 1.0F, -498.0F, 250.25F}));
  const Glyph stays = f.painter.glyph(U'b', 522);  // ends at column 1022
  EXPECT_EQ(glm::uvec2(stays.x, stays.y), glm::uvec2(501, 0));

  Fixture g;
  g.font->height = 10;
  g.painter.glyph(U'a', 500);
  const Glyph wraps = g.painter.glyph(U'b', 523);  // would end at column 1023
  EXPECT_EQ(glm::uvec2(wraps.x, wraps.y), glm::uvec2(0, 11));
  const Glyph blank = g.painter.glyph(U' ', 30);
  EXPECT_EQ(glm::uvec2(blank.x, blank.y), glm::uvec2(524, 11)) << "a blank glyph still takes its 1-pixel gap";
  EXPECT_EQ(g.painter.glyph(U'c', 6).x, 525U);
}

TEST(UiPainter, AtlasOverflowRestartsTheAtlas) {
  Fixture f;
  f.painter.glyph(U'a', 522);  // (0, 0)
  f.painter.glyph(U'b', 400);  // (523, 0)
  EXPECT_EQ(f.painter.glyph(U'c', 200).y, 523U);
  const Glyph last_fit = f.painter.glyph(U'd', 500);  // 523 + 500 + 1 = 1024 still fits
  EXPECT_EQ(glm::uvec2(last_fit.x, last_fit.y), glm::uvec2(201, 523));
  EXPECT_FALSE(f.painter.take_atlas_cleared());
  ASSERT_EQ(f.painter.uploads().size(), 4U);

  const Glyph restarted = f.painter.glyph(U'e', 501);  // wraps to row 1024, then overflows
  EXPECT_EQ(glm::uvec2(restarted.x, restarted.y), glm::uvec2(0, 0));
  ASSERT_EQ(f.painter.uploads().size(), 1U) << "uploads queued before the restart are dropped";
  EXPECT_EQ(f.painter.uploads().front().height, 501U);
  EXPECT_TRUE(f.painter.take_atlas_cleared());
  EXPECT_FALSE(f.painter.take_atlas_cleared());

  EXPECT_EQ(f.painter.glyph(U'x', 100).x, 502U);
  const Glyph next_row = f.painter.glyph(U'y', 450);
  EXPECT_EQ(glm::uvec2(next_row.x, next_row.y), glm::uvec2(0, 502)) << "the row height is the restarting glyph's";
  const int before = f.font->rasterised;
  f.painter.glyph(U'c', 200);
  EXPECT_EQ(f.font->rasterised, before + 1) << "the cache was emptied";
}

}  // namespace
}  // namespace vexa_render::ui
