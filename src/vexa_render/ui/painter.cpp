/*
 * Turns rectangles and text into UI triangles for one screen, placing glyph coverage into a square
 * atlas as it goes. rect and text append six vertices per quad to vertices_; text goes through
 * text_pass, which lays out each line with advances from glyph. glyph caches each character and
 * pixel size, rasterises misses, and packs them into rows with 1-pixel gaps, queuing their
 * coverage in uploads_. When the atlas fills, it restarts empty and raises a flag that
 * take_atlas_cleared reports once. With the op log on, each rect and text pass is also recorded as
 * a PaintOp.
 */
#include "vexa_render/ui/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <glm/common.hpp>
#include <utility>

#include "vexa_core/log.hpp"
#include "vexa_core/math/saturate.hpp"
#include "vexa_core/text/utf8_decode.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_render/ui/builtin_font.hpp"
#include "vexa_render/ui/colour.hpp"
#include "vexa_render/ui/freetype_rasteriser.hpp"

namespace vexa_render::ui {
namespace {

constexpr std::string_view log_target = "vexa_render::renderer";

// If the font fails to open, this logs the reason, prints a fixed message and aborts, because the
// painter has no other font to fall back on.
std::unique_ptr<GlyphRasteriser> builtin_rasteriser() {
  auto rasteriser = make_freetype_rasteriser(builtin_font());
  if (!rasteriser) {
    vexa_core::log::logger(log_target)->critical("{}", rasteriser.error());
    std::fputs("вшитый шрифт проверяется тестом\n", stderr);
    std::abort();
  }
  return std::move(*rasteriser);
}

// The character goes in the high 32 bits and the pixel size in the low 32, so each pair gets its
// own key. For example, 'A' at 16 px is 0x41 << 32 | 16.
std::uint64_t cache_key(char32_t character, std::uint32_t pixel_size) {
  return (std::uint64_t{character} << 32U) | pixel_size;
}

// Lines are 1.25 em apart, rounded: 16 px text gives 20 px lines, and 13 px gives 16 (from 16.25).
float line_height(std::uint32_t pixel_size) { return std::round(1.25F * static_cast<float>(pixel_size)); }

// Appends the two triangles (top-left, top-right, bottom-right) and
// (top-left, bottom-right, bottom-left) of a quad; `shape_half` is the shape's
// zw, and each corner's shape xy is its offset from the quad's centre.
void push_quad(std::vector<UiVertex>& out, glm::vec2 top_left, glm::vec2 bottom_right, glm::vec2 uv_top_left,
               glm::vec2 uv_bottom_right, glm::vec4 colour, bool rectangle, glm::vec2 shape_half, float radius) {
  const glm::vec2 centre = (top_left + bottom_right) * 0.5F;
  const auto corner = [&](float x, float y, float u, float v) {
    // Glyph corners get a zero shape, radius 0 and kind_glyph. Rectangle corners carry their
    // offset from the centre, the half size, the radius and kind_rectangle.
    const glm::vec4 shape = rectangle ? glm::vec4(x - centre.x, y - centre.y, shape_half) : glm::vec4(0.0F);
    const glm::vec2 params = rectangle ? glm::vec2(radius, kind_rectangle) : glm::vec2(0.0F, kind_glyph);
    return UiVertex{{x, y}, {u, v}, colour, shape, params};
  };
  const UiVertex tl = corner(top_left.x, top_left.y, uv_top_left.x, uv_top_left.y);
  const UiVertex tr = corner(bottom_right.x, top_left.y, uv_bottom_right.x, uv_top_left.y);
  const UiVertex br = corner(bottom_right.x, bottom_right.y, uv_bottom_right.x, uv_bottom_right.y);
  const UiVertex bl = corner(top_left.x, bottom_right.y, uv_top_left.x, uv_bottom_right.y);
  out.insert(out.end(), {tl, tr, br, tl, br, bl});
}

// Calls `visit(line, index)` for every line of `text`; a trailing '\n' ends
// with an empty line.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t index = 0;
  while (true) {
    // When no newline remains, npos makes substr take the rest of the text and the loop ends. An
    // empty text therefore still visits one empty line, with index 0.
    const std::size_t end = text.find('\n');
    visit(text.substr(0, end), index);
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
    ++index;
  }
}

}  // namespace

std::string_view shown_text(std::string_view text) {
  // Every character takes at least one byte.
  if (text.size() <= max_text_characters) return text;
  // Longer texts are walked max_text_characters characters at a time with the decoder and cut
  // where it stopped.
  std::size_t at = 0;
  for (std::size_t count = 0; count < max_text_characters && at < text.size(); ++count) {
    vexa_core::text::decode_utf8(text, at);
  }
  return text.substr(0, at);
}

std::uint32_t text_pixel_size(float size) {
  // The size is rounded before it is clamped, so 13.6 becomes 14 and is then held to
  // smallest_text_px..largest_text_px.
  return std::clamp(vexa_core::saturating_cast<std::uint32_t>(std::round(size)), smallest_text_px, largest_text_px);
}

UiPainter::UiPainter() : UiPainter(builtin_rasteriser()) {}

// A font that reports no ascender places the first baseline 0.8 em below the top.
UiPainter::UiPainter(std::unique_ptr<GlyphRasteriser> rasteriser)
    : rasteriser_(std::move(rasteriser)), ascender_per_em_(rasteriser_->ascender_per_em().value_or(0.8F)) {}

glm::vec2 UiPainter::set_screen(std::uint32_t width, std::uint32_t height) {
  // Zero sides are raised to 1.
  screen_ = {static_cast<float>(std::max(width, 1U)), static_cast<float>(std::max(height, 1U))};
  return screen_;
}

void UiPainter::rect(glm::vec2 position, glm::vec2 size, float radius, glm::vec4 colour) {
  // Empty or fully transparent rectangles add nothing, not even an op-log entry.
  if (size.x <= 0.0F || size.y <= 0.0F || colour.a <= 0.0F) return;
  if (op_log_on_) ops_.push_back(PaintOp{PaintOp::Kind::Rect, position, size, radius, 0, colour, align_start, {}});
  const glm::vec2 half = size * 0.5F;
  // The radius is clamped to half the shorter side, so a 40 × 10 rectangle with radius 8 uses 5.
  const float clamped_radius = std::clamp(radius, 0.0F, std::min(half.x, half.y));
  const glm::vec2 centre = position + half;
  // Half a pixel more on every side holds the anti-aliased edge.
  const glm::vec2 extent = half + 0.5F;
  // UVs are unused for rectangles. The shape keeps the unpadded half size, so the edge sits half a
  // pixel inside the quad.
  push_quad(vertices_, centre - extent, centre + extent, {0.0F, 0.0F}, {0.0F, 0.0F}, premultiplied_linear(colour), true,
            half, clamped_radius);
}

void UiPainter::text(glm::vec2 position, float size, glm::vec4 colour, Align align, TextStyle style,
                     std::string_view text) {
  if (colour.a <= 0.0F) return;
  const std::uint32_t pixel_size = text_pixel_size(size);
  if (style == TextStyle::Shadowed) {
    // The shadow is drawn first so the text covers it. Its offset down and right is pixel_size /
    // 14, at least 1, rounded: 28 px gives 2 and 16 px gives 1. Its alpha is three quarters of the
    // text's.
    const float offset = std::round(std::max(static_cast<float>(pixel_size) / 14.0F, 1.0F));
    text_pass(position + offset, pixel_size, {0.0F, 0.0F, 0.0F, 0.75F * colour.a}, align, text);
  }
  text_pass(position, pixel_size, colour, align, text);
}

void UiPainter::text_pass(glm::vec2 position, std::uint32_t pixel_size, glm::vec4 colour, Align align,
                          std::string_view text) {
  // Clipping comes before the op log, so the logged text and extent match what is drawn.
  text = shown_text(text);
  if (op_log_on_) {
    const glm::vec2 extent = measure(text, static_cast<float>(pixel_size));
    ops_.push_back(PaintOp{PaintOp::Kind::Text, position, extent, 0.0F, pixel_size, colour, align, std::string(text)});
  }
  const glm::vec4 linear = premultiplied_linear(colour);
  const float step = line_height(pixel_size);
  // For example, 20 px text with a 0.93 ascender ratio puts the first baseline 18.6 px below the
  // top, rounded per line below.
  const float first_baseline = position.y + static_cast<float>(pixel_size) * ascender_per_em_;
  constexpr float atlas_scale = 1.0F / static_cast<float>(atlas_size);
  // The cap counts every vertex already in vertices_, rectangles included, at six per quad.
  const std::size_t most_vertices = max_frame_glyphs * 6;
  for_each_line(text, [&](std::string_view line, std::size_t index) {
    if (vertices_.size() >= most_vertices) return;  // this frame has drawn all the text it may
    float start = position.x;
    if (align == Align::Centre) {
      start -= line_width(line, pixel_size) / 2.0F;
    } else if (align == Align::End) {
      start -= line_width(line, pixel_size);
    }
    // The baseline and the line start are rounded to whole pixels. Later glyphs then move by
    // unrounded advances.
    const float baseline = std::round(static_cast<float>(index) * step + first_baseline);
    float pen = std::round(start);
    for (std::size_t at = 0; at < line.size() && vertices_.size() < most_vertices;) {
      const Glyph g = glyph(vexa_core::text::decode_utf8(line, at), pixel_size);
      // Empty glyphs such as a space emit no quad but still advance the pen.
      if (g.width != 0 && g.height != 0) {
        const glm::vec2 top_left{pen + g.offset_x, baseline + g.offset_y};
        const glm::vec2 size{static_cast<float>(g.width), static_cast<float>(g.height)};
        const glm::vec2 uv{static_cast<float>(g.x), static_cast<float>(g.y)};
        push_quad(vertices_, top_left, top_left + size, uv * atlas_scale, (uv + size) * atlas_scale, linear, false, {},
                  0.0F);
      }
      pen += g.advance;
    }
  });
}

// The result is the widest line by the line count times the line height, so "ab\nc" at 16 px is 40
// px high.
glm::vec2 UiPainter::measure(std::string_view text, float size) {
  text = shown_text(text);
  const std::uint32_t pixel_size = text_pixel_size(size);
  float width = 0.0F;
  std::size_t lines = 0;
  for_each_line(text, [&](std::string_view line, std::size_t) {
    width = std::max(width, line_width(line, pixel_size));
    ++lines;
  });
  return {width, line_height(pixel_size) * static_cast<float>(lines)};
}

// The screen is first raised to at least least_text_screen, and a partial last line counts: a
// height of 725 with 20 px lines gives 37.
TextPlace UiPainter::screen_place(float size) const {
  const glm::vec2 screen = glm::max(screen_, least_text_screen);
  const float lines = std::ceil(screen.y / line_height(text_pixel_size(size)));
  return {screen.x, vexa_core::saturating_cast<std::size_t>(lines)};
}

// Cuts the text where a newline would start a line past place.lines, or where a line's pen has
// already reached the width.
std::string_view UiPainter::fitted(std::string_view text, float size, TextPlace place) {
  const std::uint32_t pixel_size = text_pixel_size(size);
  const auto pixels = vexa_core::saturating_cast<std::size_t>(place.width);
  std::size_t line = 1;
  std::size_t on_line = 0;
  float pen = 0.0F;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      if (line >= place.lines) return text.substr(0, at);
      ++line;
      on_line = 0;
      pen = 0.0F;
      ++at;
      continue;
    }
    // The check comes before the advance is added, so a glyph that starts inside the width is kept
    // even if it ends past it.
    if (pen >= place.width || on_line > pixels) return text.substr(0, at);
    std::size_t next = at;
    pen += glyph(vexa_core::text::decode_utf8(text, next), pixel_size).advance;
    ++on_line;
    at = next;
  }
  return text;
}

float UiPainter::line_width(std::string_view line, std::uint32_t pixel_size) {
  float width = 0.0F;
  for (std::size_t at = 0; at < line.size();)
    width += glyph(vexa_core::text::decode_utf8(line, at), pixel_size).advance;
  return width;
}

Glyph UiPainter::glyph(char32_t character, std::uint32_t pixel_size) {
  const std::uint64_t key = cache_key(character, pixel_size);
  // A cache hit leaves the atlas and the upload queue untouched.
  if (const auto found = glyph_cache_.find(key); found != glyph_cache_.end()) return found->second;

  // A character the font lacks draws as '?', except white space, which
  // advances like a space: a tab or an ideographic space must not show the
  // font's missing-glyph box in the middle of a sentence.
  std::uint32_t index = 0;
  if (const auto mapped = rasteriser_->glyph_index(character)) {
    index = *mapped;
  } else {
    // If even '?' or the space is unmapped, index 0 draws the font's missing-glyph outline.
    index = rasteriser_->glyph_index(vexa_core::text::is_white_space(character) ? U' ' : U'?').value_or(0);
  }
  GlyphBitmap bitmap = rasteriser_->rasterise(index, pixel_size);

  // Shelf packing: a glyph that would run past the right edge starts a new row below the tallest
  // glyph of the current row.
  if (cursor_.x + bitmap.width + 1 > atlas_size) {
    cursor_.x = 0;
    cursor_.y += row_height_ + 1;
    row_height_ = 0;
  }
  // If that row would run past the bottom, the whole atlas restarts and this glyph goes at the
  // origin, setting the first row's height.
  if (cursor_.y + bitmap.height + 1 > atlas_size) {
    vexa_core::log::logger(log_target)->warn("атлас знаков переполнен, начинаем заново");
    restart_atlas();
    row_height_ = bitmap.height;
  } else {
    row_height_ = std::max(row_height_, bitmap.height);
  }
  const glm::uvec2 place = cursor_;
  // The 1-pixel gap keeps linear filtering from bleeding between glyphs.
  cursor_.x += bitmap.width + 1;

  // offset_y turns the bottom edge above the baseline into a top-edge offset in y-down screen
  // space: bottom −3 with height 15 gives −12, twelve pixels above the baseline.
  const Glyph result{place.x,       place.y,     bitmap.width,
                     bitmap.height, bitmap.left, -(bitmap.bottom + static_cast<float>(bitmap.height)),
                     bitmap.advance};
  // Zero-sized glyphs queue no upload, yet the cursor still moves one pixel for their gap.
  if (bitmap.width != 0 && bitmap.height != 0) {
    uploads_.push_back(Upload{std::move(bitmap.coverage), place.x, place.y, result.width, result.height});
  }
  glyph_cache_.emplace(key, result);
  return result;
}

void UiPainter::restart_atlas() {
  // Clearing the cache makes later glyphs rasterise again, and clearing uploads_ drops coverage
  // queued for the old layout. row_height_ is left for the caller to set.
  glyph_cache_.clear();
  uploads_.clear();
  cursor_ = {0, 0};
  atlas_cleared_ = true;
}

// Reports whether the atlas restarted since the last call and resets the flag, so each restart is
// seen once.
bool UiPainter::take_atlas_cleared() { return std::exchange(atlas_cleared_, false); }

}  // namespace vexa_render::ui
