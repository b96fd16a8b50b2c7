#pragma once
// A font for painter tests whose glyphs are easy to predict: every mapped
// glyph is px × px (or px × a fixed height) with the same bearings, a space is blank, and each bitmap
// is filled with a byte naming its glyph, so a test can tell from the uploads
// which glyph was drawn.

#include <cstdint>
#include <optional>

#include "vexa_render/ui/glyph_rasteriser.hpp"

namespace vexa_render::ui::testing {

inline constexpr std::uint8_t missing_glyph_mark = 0xFF;

// Mapped: printable ASCII and basic Cyrillic; nothing else.
class FakeRasteriser final : public GlyphRasteriser {
 public:
  explicit FakeRasteriser(std::optional<float> ascender = 0.75F) : ascender_(ascender) {}

  static float glyph_advance(std::uint32_t px) { return 0.5F * static_cast<float>(px) + 0.25F; }
  static float space_advance(std::uint32_t px) { return 0.3F * static_cast<float>(px); }
  static std::uint8_t mark(char32_t character) { return static_cast<std::uint8_t>(character % 251); }

  std::optional<std::uint32_t> glyph_index(char32_t c) const override {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0x400 && c <= 0x45F)) return static_cast<std::uint32_t>(c);
    return std::nullopt;
  }

  GlyphBitmap rasterise(std::uint32_t index, std::uint32_t px) override {
    ++rasterised;
    GlyphBitmap bitmap;
    if (index == ' ') {
      bitmap.advance = space_advance(px);
      return bitmap;
    }
    bitmap.width = px;
    bitmap.height = height.value_or(px);
    bitmap.left = 1.0F;
    bitmap.bottom = -2.0F;
    bitmap.advance = index == 0 ? static_cast<float>(px) : glyph_advance(px);
    bitmap.coverage.assign(std::size_t{bitmap.width} * bitmap.height, index == 0 ? missing_glyph_mark : mark(index));
    return bitmap;
  }

  std::optional<float> ascender_per_em() const override { return ascender_; }

  int rasterised = 0;
  std::optional<std::uint32_t> height;  // when set, every glyph's height instead of px

 private:
  std::optional<float> ascender_;
};

}  // namespace vexa_render::ui::testing
