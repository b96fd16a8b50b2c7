/*
 * Finds built-in shader text by file name and builds modules by putting the common library before
 * a pipeline's pieces.
 */
#include "vexa_render/shaders/module.hpp"

#include <cassert>

#include "vexa_render/shaders/embedded_file.hpp"

namespace vexa_render::shaders {

std::string_view source(std::string_view file_name) {
  for (const EmbeddedFile& file : shader_files()) {
    if (file.name == file_name) return file.bytes;
  }
  // Where NDEBUG removes the assert, an unknown name yields an empty view.
  assert(false && "shader files are built in");
  return {};
}

std::string assemble(std::string_view common, std::span<const std::string_view> pieces) {
  std::size_t length = common.size();
  // One newline per piece is counted so the single reserve covers the joined text.
  for (const std::string_view piece : pieces) length += 1 + piece.size();
  std::string text;
  text.reserve(length);
  text += common;
  for (const std::string_view piece : pieces) {
    text += '\n';
    text += piece;
  }
  return text;
}

gpu::ShaderModule module(const gpu::Device& device, std::string_view label, std::span<const std::string_view> pieces) {
  const std::string text = assemble(source("common.glsl"), pieces);
  return device.create_shader_module({label, text});
}

}  // namespace vexa_render::shaders
