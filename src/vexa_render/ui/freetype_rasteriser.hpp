#pragma once
// Glyph rasterising with FreeType over a TrueType font held in memory.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "vexa_render/ui/glyph_rasteriser.hpp"

namespace vexa_render::ui {

// A rasteriser over `font_bytes`, which must outlive it. Fails with FreeType's
// reason when the bytes are no font it can open.
std::expected<std::unique_ptr<GlyphRasteriser>, std::string> make_freetype_rasteriser(std::string_view font_bytes);

}  // namespace vexa_render::ui
