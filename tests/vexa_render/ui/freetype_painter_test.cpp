// The painter on the built-in font through FreeType: the font opens, its
// metrics are the ones the layout relies on, Russian text lays out, and white
// space the font lacks draws no missing-glyph box.

#include <gtest/gtest.h>

#include <algorithm>

#include "vexa_render/ui/builtin_font.hpp"
#include "vexa_render/ui/freetype_rasteriser.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_render::ui {
namespace {

TEST(BuiltinFont, OpensWithItsMetricsAndCharacters) {
  auto rasteriser = make_freetype_rasteriser(builtin_font());
  // On failure the message comes from error(); on success the value holds a pointer to the
  // rasteriser.
  ASSERT_TRUE(rasteriser.has_value()) << rasteriser.error();
  EXPECT_FLOAT_EQ((*rasteriser)->ascender_per_em().value_or(0.0F), 1901.0F / 2048.0F);
  for (const char32_t c : {U'A', U'~', U'\u00A0', U'\u017F', U'Ж', U'ё', U'\u0491', U'\u2014', U'\u201E', U'\u2026',
                           U'\u20BD', U'\u2116', U'\u2193', U'\u25B6', U'\u2605', U'\u2713', U'\u2717'}) {
    EXPECT_TRUE((*rasteriser)->glyph_index(c).has_value()) << static_cast<std::uint32_t>(c);
  }
  EXPECT_FALSE((*rasteriser)->glyph_index(U'\u4E00').has_value());
  // Bytes that are not a font must fail to open.
  EXPECT_FALSE(make_freetype_rasteriser("not a font").has_value());
}

TEST(BuiltinFont, PaintsRussianTextAndBlankWhiteSpace) {
  UiPainter painter;
  const Glyph zhe = painter.glyph(U'Ж', 32);
  EXPECT_GT(zhe.width, 16U);
  EXPECT_GT(zhe.height, 16U);
  // A negative offset_y puts the glyph's top above the pen's baseline.
  EXPECT_LT(zhe.offset_y, -16.0F) << "a capital stands above the baseline";
  EXPECT_GT(zhe.advance, 16.0F);
  // The first glyph request rasterises once and queues exactly one bitmap.
  ASSERT_EQ(painter.uploads().size(), 1U);
  const auto& coverage = painter.uploads().front().bitmap;
  EXPECT_EQ(*std::max_element(coverage.begin(), coverage.end()), 255) << "solid strokes reach full coverage";

  const Glyph space = painter.glyph(U' ', 32);
  // These white space characters have zero width × height, so no missing-glyph box is uploaded.
  for (const char32_t c : {U'\t', U'\r', U'\u2000', U'\u2009', U'\u3000'}) {
    const Glyph g = painter.glyph(c, 32);
    EXPECT_EQ(g.width * g.height, 0U) << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(painter.glyph(U'\u3000', 32).advance, space.advance);
  // A character the font lacks takes the question mark's advance.
  EXPECT_EQ(painter.glyph(U'\u4E00', 32).advance, painter.glyph(U'?', 32).advance);

  const glm::vec2 size = painter.measure("Игры Pelora\nСобери кубики", 20.0F);
  EXPECT_GT(size.x, 100.0F);
  // Two lines at size 20, each round(1.25 × 20) = 25 high, give a height of 50.
  EXPECT_EQ(size.y, 50.0F);
  painter.text({0, 0}, 20.0F, {1, 1, 1, 1}, align_start, TextStyle::Shadowed, "Привет");
  // The six letters are drawn twice because Shadowed adds a shadow pass, at 6 vertices per quad: 2
  // × 6 × 6 = 72.
  EXPECT_EQ(painter.vertices().size(), 2U * 6U * 6U);
}

}  // namespace
}  // namespace vexa_render::ui
