#pragma once
// The immediate-mode UI recorder. Each frame the menu and the HUD record
// rounded rectangles and text runs into one vertex list; text is drawn glyph
// by glyph from one font, rasterised once per (character, pixel size) and
// packed into a single-channel atlas whose pending uploads the UI pass writes
// before it draws (ui_pass.hpp).

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexa_render/ui/glyph_rasteriser.hpp"
#include "vexa_render/ui/ui_vertex.hpp"

namespace vexa_render::ui {

inline constexpr std::uint32_t atlas_size = 1024;
inline constexpr std::uint32_t smallest_text_px = 6;
inline constexpr std::uint32_t largest_text_px = 160;

// The most characters of one text that are laid out; the rest is cut before
// layout. At the smallest size (6 px, lines 8 px apart) a 4K screen (3840 ×
// 2160) holds 270 lines, each of at most 3832 of the font's narrowest glyphs
// with ink (342 of 2048 units, 1.0 px): about 1.03 million characters, so any
// text that fits on such a screen is drawn whole.
inline constexpr std::size_t max_text_characters = std::size_t{1} << 20;

// The most glyph quads one frame records (the UI pass empties the vertex list
// every frame): about a 4K screen full of ordinary text at the smallest size
// (270 lines of some 1000 glyphs; lower-case letters average 3.75 px at 6 px).
// Glyphs past it are neither laid out nor drawn in that frame, so a frame's
// vertices stay below 88 MB however much text there is.
inline constexpr std::size_t max_frame_glyphs = std::size_t{1} << 18;

// The least screen size screen_place measures: the window's full logical size.
inline constexpr glm::vec2 least_text_screen{1600.0F, 900.0F};

// The first max_text_characters characters of `text`, as the painter walks
// them: a cut never splits a character.
std::string_view shown_text(std::string_view text);

// Text alignment: where x lies on each line.
enum class Align : std::uint8_t { Start = 0, Centre = 1, End = 2 };
inline constexpr Align align_start = Align::Start;
inline constexpr Align align_centre = Align::Centre;
inline constexpr Align align_end = Align::End;

// The alignment of an 8-bit code from a script or a file: any value above 2 acts as 2.
constexpr Align alignment(std::uint8_t code) { return code >= 2 ? Align::End : static_cast<Align>(code); }

// Whether a text is drawn with a drop shadow under it.
enum class TextStyle : std::uint8_t { Plain, Shadowed };

// One cached glyph.
struct Glyph {
  std::uint32_t x = 0;  // top-left corner in the atlas
  std::uint32_t y = 0;
  std::uint32_t width = 0;  // pixels of its bitmap
  std::uint32_t height = 0;
  float offset_x = 0.0F;  // left edge relative to the pen
  float offset_y = 0.0F;  // top edge relative to the baseline, y down
  float advance = 0.0F;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// One glyph bitmap waiting to be written into the atlas.
struct Upload {
  std::vector<std::uint8_t> bitmap;  // width × height bytes, rows top to bottom
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One recorded painting operation, kept only while the painter's operation
// log is on, so that a layout can be checked without reading pixels.
struct PaintOp {
  enum class Kind : std::uint8_t { Rect, Text };
  Kind kind = Kind::Rect;
  glm::vec2 position{0.0F};  // rectangle corner, or the text's x and top
  glm::vec2 size{0.0F};      // rectangle size; for a text its measured width and height
  float radius = 0.0F;       // rectangles only
  std::uint32_t pixel_size = 0;  // texts only
  glm::vec4 colour{0.0F};    // sRGB RGBA as given
  Align align = Align::Start;
  std::string text;
};

// The text size in whole pixels: rounded, halves away from zero, then 6..160.
std::uint32_t text_pixel_size(float size);

// The room a text has where it is laid out: the width of its widest line, in
// pixels, and how many lines it may take.
struct TextPlace {
  float width = 0.0F;
  std::size_t lines = 1;
};

class UiPainter {
 public:
  // The painter on the built-in font. The font is fixed and tested, so a
  // failure to open it stops the program.
  UiPainter();
  explicit UiPainter(std::unique_ptr<GlyphRasteriser> rasteriser);

  // Stores the window size (each 0 raised to 1) and returns it.
  glm::vec2 set_screen(std::uint32_t width, std::uint32_t height);
  glm::vec2 screen() const { return screen_; }

  // A rounded rectangle; `colour` is sRGB RGBA. Nothing for an empty size or
  // a colour without alpha.
  void rect(glm::vec2 position, glm::vec2 size, float radius, glm::vec4 colour);

  // A text at (x, top), size in pixels (rounded and clamped), with a drop
  // shadow when the style asks for it. Texts are cut to shown_text, and a
  // frame records at most max_frame_glyphs glyphs.
  void text(glm::vec2 position, float size, glm::vec4 colour, Align align, TextStyle style, std::string_view text);

  // The text once in one colour at a pixel size the caller has clamped.
  void text_pass(glm::vec2 position, std::uint32_t pixel_size, glm::vec4 colour, Align align, std::string_view text);

  // Width of the widest line and height of all lines of shown_text(text), in pixels.
  glm::vec2 measure(std::string_view text, float size);

  // The whole screen as a place for text at `size`: its width, and every line
  // that starts on it; a screen smaller than least_text_screen counts as that
  // large, so that a small window crops a text as it always did.
  TextPlace screen_place(float size) const;

  // The start of `text` that `place` can show at `size`, for cutting a text
  // before its layout so that it costs what its place holds, not what it
  // holds: at most place.lines lines, each ending before the first character
  // that starts at or past place.width (and after one character per pixel, for
  // marks that do not advance). A line cut at the width ends the text: reaching
  // the line after it would mean reading everything past the edge. A text
  // that fits is returned whole.
  std::string_view fitted(std::string_view text, float size, TextPlace place);

  // The glyph of a character, rasterised and packed on first use.
  Glyph glyph(char32_t character, std::uint32_t pixel_size);

  // The operation log: off by default, and then free but for one test per call.
  void set_op_log(bool on) { op_log_on_ = on; }
  std::span<const PaintOp> ops() const { return ops_; }
  void clear_ops() { ops_.clear(); }

  // What the UI pass consumes each frame.
  std::vector<UiVertex>& vertices() { return vertices_; }
  std::span<const Upload> uploads() const { return uploads_; }
  void clear_uploads() { uploads_.clear(); }
  // True once after the atlas was restarted: the texture must be cleared.
  bool take_atlas_cleared();

 private:
  float line_width(std::string_view line, std::uint32_t pixel_size);
  void restart_atlas();

  std::unique_ptr<GlyphRasteriser> rasteriser_;
  float ascender_per_em_;  // 0.8 when the font has no line metrics
  std::vector<Upload> uploads_;
  std::vector<UiVertex> vertices_;
  std::unordered_map<std::uint64_t, Glyph> glyph_cache_;
  glm::uvec2 cursor_{0, 0};
  glm::vec2 screen_{1.0F, 1.0F};
  std::uint32_t row_height_ = 0;
  bool atlas_cleared_ = false;
  bool op_log_on_ = false;
  std::vector<PaintOp> ops_;
};

}  // namespace vexa_render::ui
