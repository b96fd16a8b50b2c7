#pragma once

// Files stored inside the program at build time (cmake/embed.cmake).

#include <span>
#include <string_view>

namespace vexa_game::builtin {

struct EmbeddedFile {
  std::string_view name;   // the file name, without folders
  std::string_view bytes;  // the file's content, unchanged
};

// The built-in game "Собери кубики": its game file and its four scripts.
std::span<const EmbeddedFile> collect_files();

}  // namespace vexa_game::builtin
