#pragma once
// Shader assembly. Every module is the common library followed by its pieces:
// the text is common, then for each piece "\n" and the piece. Pieces are joined,
// not included by name, so the common library occurs once per module and no
// piece may declare a name that the library or an earlier piece declares.
//
// Pieces are GLSL 4.50 without a #version line. A module holds several entry
// points, as a WGSL module does; when a pipeline uses an entry point, the layer
// compiles the module for that stage with one main that calls the entry:
//
//   #version 450 core
//   #define VEXA_VERTEX 1             (or VEXA_FRAGMENT)
//   #define VEXA_ENTRY_<entry> 1      (e.g. VEXA_ENTRY_vs_main)
//   #define VEXA_BINDING(group, binding) ((group) * 16 + (binding))
//   #line 1
//   <module text>
//   void main() { <entry>(); }
//
// So a piece guards stage-only code (fragment built-ins, discard, derivatives,
// stage inputs and outputs) with #ifdef VEXA_VERTEX / VEXA_FRAGMENT, and the
// interface of one entry point with #ifdef VEXA_ENTRY_<entry>. Resources are
// declared with VEXA_BINDING (gpu/slots.hpp); line numbers in compiler messages
// are lines of the module text.
//
// The sources live as files in src/vexa_render/shaders/ and are stored inside
// the program (listed in src/vexa_render/CMakeLists.txt).

#include <span>
#include <string>
#include <string_view>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"

namespace vexa_render::shaders {

// The stored text of a shader file by name ("common.glsl"); the files are
// built in, so an unknown name is a programming error.
std::string_view source(std::string_view file_name);

// common + "\n" + piece 0 + "\n" + piece 1 ...
std::string assemble(std::string_view common, std::span<const std::string_view> pieces);

// A module labelled `label` from the common library ("common.glsl") and the pieces.
gpu::ShaderModule module(const gpu::Device& device, std::string_view label, std::span<const std::string_view> pieces);

}  // namespace vexa_render::shaders
