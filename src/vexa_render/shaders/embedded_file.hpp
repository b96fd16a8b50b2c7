#pragma once
// Shader files stored inside the program at build time (cmake/embed.cmake).

#include <span>
#include <string_view>

namespace vexa_render::shaders {

struct EmbeddedFile {
  std::string_view name;   // the file name, without folders
  std::string_view bytes;  // the file's content, unchanged
};

// Every file of src/vexa_render/shaders listed in the area's CMakeLists.txt.
std::span<const EmbeddedFile> shader_files();

}  // namespace vexa_render::shaders
