#pragma once
// The UI font stored inside the program at build time (cmake/embed.cmake):
// DejaVu Sans Bold, 2048 units per em, ascender 1901, descender -483.

#include <span>
#include <string_view>

namespace vexa_render::ui {

struct EmbeddedFile {
  std::string_view name;   // the file name, without folders
  std::string_view bytes;  // the file's content, unchanged
};

std::span<const EmbeddedFile> builtin_font_files();

// The TrueType bytes of the built-in font.
inline std::string_view builtin_font() { return builtin_font_files().front().bytes; }

}  // namespace vexa_render::ui
