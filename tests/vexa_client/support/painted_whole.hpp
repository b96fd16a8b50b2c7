#pragma once
// Whether a frame drew every text it laid out: the painter's operation log
// says what was laid out, and its vertex list what was drawn.

#include <cstddef>

#include "vexa_core/text/utf8_decode.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_test {

// The vertices the logged operations make when each is drawn whole: six for a
// rectangle, six for every glyph with ink in a text.
inline std::size_t vertices_of_whole_ops(vexa_render::ui::UiPainter& painter) {
  std::size_t vertices = 0;
  for (const vexa_render::ui::PaintOp& op : painter.ops()) {
    if (op.kind == vexa_render::ui::PaintOp::Kind::Rect) {
      vertices += 6;
      continue;
    }
    for (std::size_t at = 0; at < op.text.size();) {
      const char32_t character = vexa_core::text::decode_utf8(op.text, at);
      if (character == U'\n') continue;
      const vexa_render::ui::Glyph glyph = painter.glyph(character, op.pixel_size);
      if (glyph.width != 0 && glyph.height != 0) vertices += 6;
    }
  }
  return vertices;
}

}  // namespace vexa_test
