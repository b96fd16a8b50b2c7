// Shader assembly: the exact text of a module, and one module text compiling
// into several pipelines, each with its own entry points as main.

#include <gtest/gtest.h>

#include <array>

#include "gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/shaders/embedded_file.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::shaders {
namespace {

// assemble puts each piece after a newline following common, with no trailing newline. No pieces
// yields common alone.
TEST(ShaderAssembly, CommonThenEachPieceAfterANewline) {
  const std::array<std::string_view, 1> one = {"X"};
  EXPECT_EQ(assemble("common", one), "common\nX");
  const std::array<std::string_view, 2> two = {"A", "B"};
  EXPECT_EQ(assemble("common", two), "common\nA\nB");
  EXPECT_EQ(assemble("common", {}), "common");
}

// Every embedded file is found by its name with identical bytes.
TEST(ShaderAssembly, StoredFilesAreFoundByName) {
  EXPECT_FALSE(source("common.glsl").empty());
  for (const EmbeddedFile& file : shader_files()) EXPECT_EQ(source(file.name), file.bytes);
}

// Reuses the headless GPU fixture for the device.
class ShaderModules : public test::HeadlessGpu {};

// Two vertex and two fragment entry points whose stage interfaces differ.
constexpr std::string_view two_entries = R"(
#ifdef VEXA_ENTRY_vs_a
layout(location = 0) out vec3 v_a;
void vs_a() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); v_a = vec3(1.0); }
#endif
#ifdef VEXA_ENTRY_vs_b
layout(location = 0) out vec2 v_b;
void vs_b() { gl_Position = vec4(1.0, 0.0, 0.0, 1.0); v_b = vec2(1.0); }
#endif
#ifdef VEXA_ENTRY_fs_a
layout(location = 0) in vec3 v_a;
layout(location = 0) out vec4 out_color;
void fs_a() { out_color = vec4(v_a, 1.0); }
#endif
#ifdef VEXA_ENTRY_fs_b
layout(location = 0) in vec2 v_b;
layout(location = 0) out vec4 out_color;
void fs_b() { if (v_b.x < 0.0) discard; out_color = vec4(v_b, dFdx(v_b.x), 1.0); }
#endif
)";

// v_a and v_b share location 0 with different types. Both pipelines being valid shows that each
// build keeps only the blocks for its own chosen entries. The module's source must equal
// common.glsl assembled with the pieces.
TEST_F(ShaderModules, OneModuleServesSeveralEntryPoints) {
  const std::array<std::string_view, 1> pieces = {two_entries};
  const gpu::ShaderModule module = shaders::module(device(), "pair", pieces);
  EXPECT_EQ(module.label(), "pair");
  EXPECT_EQ(module.source(), assemble(source("common.glsl"), pieces));
  // Empty layout, no vertex buffers, default primitive state and no depth.
  const gpu::PipelineLayout layout = device().create_pipeline_layout({"none", {}});
  const std::array<gpu::ColorTargetState, 1> targets = {{{gpu::TextureFormat::Rgba8Unorm}}};
  const gpu::RenderPipeline a = device().create_render_pipeline(
      {"a", layout, {module, "vs_a", {}}, {}, std::nullopt, gpu::FragmentState{module, "fs_a", targets}});
  const gpu::RenderPipeline b = device().create_render_pipeline(
      {"b", layout, {module, "vs_b", {}}, {}, std::nullopt, gpu::FragmentState{module, "fs_b", targets}});
  EXPECT_TRUE(a.valid());
  EXPECT_TRUE(b.valid());
}

}  // namespace
}  // namespace vexa_render::shaders
