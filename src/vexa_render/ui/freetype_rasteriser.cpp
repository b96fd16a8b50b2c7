/*
 * Implements GlyphRasteriser on top of FreeType. make_freetype_rasteriser opens one library and
 * one face over bytes in memory, refuses faces without scalable outlines, and hands both handles
 * to a FreetypeRasteriser that owns and releases them. rasterise changes the face size only when
 * it differs from the last one, loads and renders the glyph with light hinting, and copies its
 * 8-bit coverage rows top-down into a GlyphBitmap.
 */
#include "vexa_render/ui/freetype_rasteriser.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>

namespace vexa_render::ui {
namespace {

// FT_Error_String can return null, for example when FreeType is built without error strings, so
// the numeric code is the fallback.
std::string freetype_error_text(FT_Error error) {
  const char* text = FT_Error_String(error);
  return text != nullptr ? std::string(text) : "FreeType error " + std::to_string(error);
}

class FreetypeRasteriser final : public GlyphRasteriser {
 public:
  FreetypeRasteriser(FT_Library library, FT_Face face) : library_(library), face_(face) {}
  // The face is released before the library that created it.
  ~FreetypeRasteriser() override {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FreetypeRasteriser(const FreetypeRasteriser&) = delete;
  FreetypeRasteriser& operator=(const FreetypeRasteriser&) = delete;

  std::optional<std::uint32_t> glyph_index(char32_t character) const override {
    const FT_UInt index = FT_Get_Char_Index(face_, character);
    // FreeType reports an unmapped character as index 0. This returns nothing instead, so callers
    // can choose their own replacement glyph.
    if (index == 0) return std::nullopt;
    return index;
  }

  GlyphBitmap rasterise(std::uint32_t glyph_index, std::uint32_t pixel_size) override {
    GlyphBitmap result;
    // The face holds one size at a time, so consecutive glyphs of the same size skip the call. A
    // failed size change leaves current_size_ unchanged and returns an empty bitmap.
    if (pixel_size != current_size_) {
      if (FT_Set_Pixel_Sizes(face_, 0, pixel_size) != 0) return result;
      current_size_ = pixel_size;
    }
    // Light hinting snaps only vertically, so the unrounded advance below
    // still matches where the outline sits.
    if (FT_Load_Glyph(face_, glyph_index, FT_LOAD_TARGET_LIGHT) != 0) return result;
    FT_GlyphSlot slot = face_->glyph;
    // linearHoriAdvance is 16.16 fixed point in pixels, so for example 655360 becomes 10.0.
    result.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0F;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return result;
    const FT_Bitmap& bitmap = slot->bitmap;
    result.left = static_cast<float>(slot->bitmap_left);
    // bitmap_top is the top edge above the baseline, so bottom = top − rows. For example, top 12
    // with 15 rows gives −3, three pixels below the baseline.
    result.bottom = static_cast<float>(slot->bitmap_top) - static_cast<float>(bitmap.rows);
    // Empty glyphs such as a space, and any bitmap that is not 8-bit gray, return their metrics
    // with no coverage, so callers still move the pen.
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return result;
    result.width = bitmap.width;
    result.height = bitmap.rows;
    result.coverage.resize(std::size_t{result.width} * result.height);
    for (std::uint32_t row = 0; row < result.height; ++row) {
      // A negative pitch stores the rows bottom-up.
      const std::ptrdiff_t pitch = bitmap.pitch;
      // With a negative pitch, output row r is read from memory row height − 1 − r; with 3 rows,
      // the top output row copies memory row 2. Only width bytes are copied per row, which drops
      // any pitch padding.
      const unsigned char* source =
          pitch >= 0 ? bitmap.buffer + row * pitch : bitmap.buffer + (std::ptrdiff_t{result.height} - 1 - row) * -pitch;
      std::memcpy(result.coverage.data() + std::size_t{row} * result.width, source, result.width);
    }
    return result;
  }

  std::optional<float> ascender_per_em() const override {
    // A zero unit count or zero ascender reports nothing. Otherwise the built-in font gives 1901 /
    // 2048 ≈ 0.93.
    if (face_->units_per_EM == 0 || face_->ascender == 0) return std::nullopt;
    return static_cast<float>(face_->ascender) / static_cast<float>(face_->units_per_EM);
  }

 private:
  FT_Library library_;
  FT_Face face_;
  std::uint32_t current_size_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<GlyphRasteriser>, std::string> make_freetype_rasteriser(std::string_view font_bytes) {
  FT_Library library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&library); error != 0) {
    return std::unexpected(freetype_error_text(error));
  }
  FT_Face face = nullptr;
  // FreeType reads font_bytes in place without copying them. If opening fails, the library is
  // released before returning.
  const FT_Error error = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font_bytes.data()),
                                            static_cast<FT_Long>(font_bytes.size()), 0, &face);
  if (error != 0) {
    FT_Done_FreeType(library);
    return std::unexpected(freetype_error_text(error));
  }
  // Faces without outlines are refused because rasterise asks for arbitrary pixel sizes. Both
  // handles are then released in reverse order of creation.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return std::unexpected(std::string("the font has no outlines"));
  }
  // From here on the rasteriser owns both handles.
  return std::make_unique<FreetypeRasteriser>(library, face);
}

}  // namespace vexa_render::ui
