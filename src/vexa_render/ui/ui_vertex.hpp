#pragma once
// The vertex of every UI shape and the per-frame UI uniform, laid out as the
// UI shader reads them.

#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vexa_render::ui {

struct UiVertex {
  glm::vec2 position;  // screen pixels, origin top-left, y down
  glm::vec2 uv;        // atlas coordinate; 0 for rectangles
  glm::vec4 color;     // linear rgb times alpha, then alpha
  glm::vec4 shape;     // rectangles: xy this vertex relative to the centre, zw half size
  glm::vec2 params;    // x corner radius, y kind (0 glyph, 1 rectangle)
};
static_assert(sizeof(UiVertex) == 56);
static_assert(offsetof(UiVertex, uv) == 8);
static_assert(offsetof(UiVertex, color) == 16);
static_assert(offsetof(UiVertex, shape) == 32);
static_assert(offsetof(UiVertex, params) == 48);

inline constexpr float kind_glyph = 0.0F;
inline constexpr float kind_rectangle = 1.0F;

struct UiFrame {
  glm::vec2 screen;  // pixels
  glm::vec2 pad;     // zero, not read
};
static_assert(sizeof(UiFrame) == 16);

}  // namespace vexa_render::ui
