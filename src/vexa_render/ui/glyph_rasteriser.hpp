#pragma once
// What the UI painter needs of a font: which characters it maps, a coverage
// bitmap per glyph and pixel size, and its ascent. The built-in font goes
// through FreeType (freetype_rasteriser.hpp); tests use a fake.

#include <cstdint>
#include <optional>
#include <vector>

namespace vexa_render::ui {

struct GlyphBitmap {
  std::vector<std::uint8_t> coverage;  // width × height bytes, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float left = 0.0F;     // left edge relative to the pen position
  float bottom = 0.0F;   // bottom edge above the baseline (negative below it)
  float advance = 0.0F;  // pixels, not rounded
};

class GlyphRasteriser {
 public:
  virtual ~GlyphRasteriser() = default;

  // The font's glyph for a character, or nothing when the font does not map it.
  virtual std::optional<std::uint32_t> glyph_index(char32_t character) const = 0;

  // The glyph drawn at a size of `pixel_size` pixels per em; index 0 is the
  // font's missing-glyph outline.
  virtual GlyphBitmap rasterise(std::uint32_t glyph_index, std::uint32_t pixel_size) = 0;

  // The ascender divided by the units per em, or nothing when the font has no
  // horizontal line metrics.
  virtual std::optional<float> ascender_per_em() const = 0;
};

}  // namespace vexa_render::ui
