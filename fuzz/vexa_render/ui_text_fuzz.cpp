// Lays out and measures arbitrary bytes as HUD text, as a game's scripts or a
// server could hand them to the UI painter: any bytes (ill-formed UTF-8
// included) at any size and alignment must record whole quads with atlas
// coordinates inside the atlas, and measure to a finite size of whole lines.
// One painter lives across inputs, so the atlas fills up and restarts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vexa_render/ui/painter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static vexa_render::ui::UiPainter painter;
  const float text_size = static_cast<float>(data[0]);
  const std::uint8_t align = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  painter.vertices().clear();
  painter.clear_uploads();
  painter.text({10.0F, 10.0F}, text_size, {1.0F, 1.0F, 1.0F, 1.0F}, vexa_render::ui::alignment(align),
               vexa_render::ui::TextStyle::Shadowed, text);
  const auto& vertices = painter.vertices();
  if (vertices.size() % 6 != 0) std::abort();
  for (const auto& vertex : vertices) {
    if (!(vertex.uv.x >= 0.0F && vertex.uv.x <= 1.0F && vertex.uv.y >= 0.0F && vertex.uv.y <= 1.0F)) std::abort();
    if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y)) std::abort();
  }
  for (const auto& upload : painter.uploads()) {
    if (upload.x + upload.width > vexa_render::ui::atlas_size) std::abort();
    if (upload.y + upload.height > vexa_render::ui::atlas_size) std::abort();
    if (upload.bitmap.size() != std::size_t{upload.width} * upload.height) std::abort();
  }

  const auto measured = painter.measure(text, text_size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  const float line_height = std::round(1.25F * static_cast<float>(vexa_render::ui::text_pixel_size(text_size)));
  if (!std::isfinite(measured.x) || measured.x < 0.0F) std::abort();
  if (measured.y != line_height * static_cast<float>(lines)) std::abort();
  return 0;
}
