// Views the renderer draws into and samples from: one layer of a depth array
// (a shadow cascade) read back through a comparison sampler, and one mip level
// of one face of a cube (the environment bake) read through a cube view.

#include <gtest/gtest.h>

#include <array>

#include "gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::test {
namespace {

using namespace gpu;

// A full-screen triangle at a depth given by a uniform, colour from a uniform.
constexpr std::string_view flat_piece = R"(
layout(std140, binding = VEXA_BINDING(0, 0)) uniform Flat { vec4 color; vec4 depth; } flat_data;
#ifdef VEXA_VERTEX
void vs_flat() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(2.0 * p - 1.0, flat_data.depth.x, 1.0);
}
#endif
#ifdef VEXA_FRAGMENT
layout(location = 0) out vec4 out_color;
void fs_flat() { out_color = flat_data.color; }
#endif
)";

// Reads the shadow layer with a comparison and the cube face at mip 1.
constexpr std::string_view sample_piece = R"(
#ifdef VEXA_FRAGMENT
layout(binding = VEXA_BINDING(0, 0)) uniform sampler2DArrayShadow shadow_map;
layout(binding = VEXA_BINDING(0, 2)) uniform samplerCube environment;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_value;
void fs_sample() {
  // Left half: reference 0.3 against the stored 0.5 (lit); right half: 0.7 (shadowed).
  float reference = v_uv.x < 0.5 ? 0.3 : 0.7;
  float lit = texture(shadow_map, vec4(v_uv, 1.0, reference));
  vec3 face_minus_y = textureLod(environment, vec3(0.0, -1.0, 0.0), 1.0).rgb;
  out_value = vec4(lit, face_minus_y);
}
#endif
)";

class TextureViews : public HeadlessGpu {};

// Renders into two sub-resource views in one submission, then samples both back through
// whole-texture array and cube views in a single full-screen pass. Channel 0 holds the shadow
// comparison, and channels 1 to 3 hold the cube face.
TEST_F(TextureViews, ShadowLayerAndCubeFaceMipRoundTrip) {
  // The depth texture has two layers, so the draw into layer 1 can be told apart from layer 0,
  // which is never rendered to.
  const Texture shadow_map = device().create_texture({"shadow-map", {16, 16, 2}, 1, 1, TextureFormat::Depth32Float,
                                                      TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
  // Six layers make the cube faces, and several mip levels make level 1 exist, since the bake
  // targets it and the sampler reads it with textureLod.
  const Texture environment = device().create_texture({"env-specular", {16, 16, 6}, 3, 1, TextureFormat::Rgba16Float,
                                                       TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
  // Both stages see the one uniform block: vs_flat reads depth.x and fs_flat reads color.
  const std::array<BindGroupLayoutEntry, 1> flat_entries = {{{0, ShaderStage::Vertex | ShaderStage::Fragment, UniformBufferBinding{}}}};
  const BindGroupLayout flat_layout = device().create_bind_group_layout({"flat", flat_entries});
  const std::array<BindGroupLayout, 1> flat_groups = {flat_layout};
  const PipelineLayout flat_pipeline_layout = device().create_pipeline_layout({"flat", flat_groups});
  const std::array<std::string_view, 1> flat_pieces = {flat_piece};
  const ShaderModule flat_module = shaders::module(device(), "flat", flat_pieces);
  // With no fragment state this pipeline writes depth only, with depth writes on and Less. The
  // triangle at 0.5 passes against the clear value 1.0, so 0.5 is stored.
  const RenderPipeline depth_only = device().create_render_pipeline(
      {"shadow", flat_pipeline_layout, {flat_module, "vs_flat", {}}, {},
       DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::Less, {}}, std::nullopt});
  const std::array<ColorTargetState, 1> hdr_targets = {{{TextureFormat::Rgba16Float}}};
  // This pipeline has no depth state, and its single Rgba16Float target matches the environment
  // texture's format.
  const RenderPipeline colour = device().create_render_pipeline(
      {"bake", flat_pipeline_layout, {flat_module, "vs_flat", {}}, {}, std::nullopt,
       FragmentState{flat_module, "fs_flat", hdr_targets}});

  // The eight floats fill the std140 block as two vec4s: color is values 0 to 3 and depth.x is
  // value 4. So {0,0,0,0,0.5,…} puts the triangle at depth 0.5, and {0.25,0.5,2,1,0,…} draws
  // colour (0.25, 0.5, 2, 1) at depth 0. Each call builds a new 32-byte buffer and bind group.
  const auto flat_group = [&](std::array<float, 8> values) {
    const Buffer buffer = device().create_buffer_init({"flat", sizeof(values), BufferUsage::Uniform},
                                                      std::as_bytes(std::span(values)));
    const std::array<BindGroupEntry, 1> entries = {{{0, BufferBinding{buffer}}}};
    return device().create_bind_group({"flat", flat_layout, entries});
  };
  CommandEncoder encoder = device().create_command_encoder("views");
  {
    // Cascade 1 gets depth 0.5 (cleared to 1, Less).
    const TextureView layer = shadow_map.create_view({"cascade-1", std::nullopt, TextureViewDimension::D2, 0, 1, 1, 1});
    RenderPass pass = encoder.begin_render_pass(
        {"shadow", {}, RenderPassDepthStencilAttachment{layer, LoadOp::Clear, StoreOp::Store, 1.0F}});
    pass.set_pipeline(depth_only);
    pass.set_bind_group(0, flat_group({0, 0, 0, 0, 0.5F, 0, 0, 0}));
    pass.draw(3);
  }
  // Each face gets its own pass at mip 1 with a Clear load, so all six faces at that level end up
  // cleared to (0, 0, 0, 1). Mip levels 0 and 2 are never attached.
  for (std::uint32_t face = 0; face < 6; ++face) {
    // Face 3 (-Y) at mip 1 gets (0.25, 0.5, 2); every other face and level stays 0.
    const TextureView target = environment.create_view({"bake", std::nullopt, TextureViewDimension::D2, 1, 1, face, 1});
    const std::array<RenderPassColorAttachment, 1> colors = {{{target, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}}}};
    RenderPass pass = encoder.begin_render_pass({"bake", colors});
    // Only this face records a draw; the other five passes just clear.
    if (face == 3) {
      pass.set_pipeline(colour);
      pass.set_bind_group(0, flat_group({0.25F, 0.5F, 2.0F, 1, 0, 0, 0, 0}));
      pass.draw(3);
    }
  }
  // The shadow pass and the bake passes go in one submission ahead of the sampling pass, which is
  // submitted later.
  queue().submit(encoder.finish());

  // With LessEqual, the comparison returns 1 where the reference is at most the stored depth. A
  // reference of 0.3 against 0.5 gives 1, and 0.7 gives 0. Layer 1 holds 0.5 at every texel, so
  // linear filtering blends only equal results.
  const Sampler comparison = device().create_sampler(
      {"shadow-sampler", AddressMode::ClampToEdge, AddressMode::ClampToEdge, AddressMode::ClampToEdge, FilterMode::Linear,
       FilterMode::Linear, FilterMode::Nearest, 0.0F, 32.0F, CompareFunction::LessEqual});
  // The mip filter is Linear, but textureLod at exactly 1.0 reads level 1 alone, which every face
  // holds uniformly.
  const Sampler linear = device().create_sampler({"linear-sampler", AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                                                  AddressMode::ClampToEdge, FilterMode::Linear, FilterMode::Linear,
                                                  FilterMode::Linear});
  // Each texture's sample type must match its sampler: the depth array pairs with the comparison
  // sampler, and the float cube pairs with the filtering sampler.
  const std::array<BindGroupLayoutEntry, 4> entries = {{
      {0, ShaderStage::Fragment, TextureBinding{TextureSampleType::Depth, TextureViewDimension::D2Array}},
      {1, ShaderStage::Fragment, SamplerBinding{SamplerBindingType::Comparison}},
      {2, ShaderStage::Fragment, TextureBinding{TextureSampleType::Float, TextureViewDimension::Cube}},
      {3, ShaderStage::Fragment, SamplerBinding{SamplerBindingType::Filtering}},
  }};
  const BindGroupLayout layout = device().create_bind_group_layout({"lighting", entries});
  const std::array<BindGroupEntry, 4> group_entries = {{
      {0, shadow_map.create_view({"shadow-array", std::nullopt, TextureViewDimension::D2Array})},
      {1, comparison},
      {2, environment.create_view({"env-cube", std::nullopt, TextureViewDimension::Cube})},
      {3, linear},
  }};
  const BindGroup group = device().create_bind_group({"lighting", layout, group_entries});
  const std::array<BindGroupLayout, 1> groups = {layout};
  // The first piece supplies the vs_fullscreen entry point and the v_uv input, neither of which
  // sample_piece defines.
  const std::array<std::string_view, 2> pieces = {fullscreen_vertex_piece, sample_piece};
  const ShaderModule module = shaders::module(device(), "sample", pieces);
  // A 32-bit float target keeps 2.0 and 0.25 exact for the equality checks below.
  const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba32Float}}};
  const RenderPipeline pipeline = device().create_render_pipeline(
      {"sample", device().create_pipeline_layout({"sample", groups}), {module, "vs_fullscreen", {}}, {}, std::nullopt,
       FragmentState{module, "fs_sample", targets}});
  // CopySrc lets the result be copied out for reading on the CPU.
  const Texture result = device().create_texture({"sampled", {width, height, 1}, 1, 1, TextureFormat::Rgba32Float,
                                                  TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  CommandEncoder reader = device().create_command_encoder("read");
  {
    const std::array<RenderPassColorAttachment, 1> colors = {{{result.create_view(), LoadOp::Clear, StoreOp::Store, {}}}};
    RenderPass pass = reader.begin_render_pass({"sample", colors});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3);
  }
  queue().submit(reader.finish());

  const TextureImage image = read_and_save(result, "views_shadow_and_cube");
  read_and_save(shadow_map, "views_shadow_layer_1", 1);
  // Column 4 lies in the left half (uv.x < 0.5), so the reference is 0.3; column width - 4 lies in
  // the right half, so the reference is 0.7.
  EXPECT_EQ(float_at(image, 4, height / 2, 0), 1.0F) << "0.3 <= 0.5: lit";
  EXPECT_EQ(float_at(image, width - 4, height / 2, 0), 0.0F) << "0.7 > 0.5: shadowed";
  // The cube lookup direction is constant, so any pixel carries the same face colour; the centre
  // is used.
  EXPECT_FLOAT_EQ(float_at(image, width / 2, height / 2, 1), 0.25F);
  EXPECT_FLOAT_EQ(float_at(image, width / 2, height / 2, 2), 0.5F);
  EXPECT_FLOAT_EQ(float_at(image, width / 2, height / 2, 3), 2.0F);
  // Texel (8, 8) is the middle of the 16×16 map; the trailing arguments to read_texture pick mip 0
  // and then layer 0 or layer 1.
  EXPECT_EQ(float_at(read_texture(device(), shadow_map, 0, 0), 8, 8), 0.0F) << "layer 0 untouched: textures start zeroed";
  EXPECT_EQ(float_at(read_texture(device(), shadow_map, 0, 1), 8, 8), 0.5F) << "layer 1 drawn";
}

}  // namespace
}  // namespace vexa_render::test
