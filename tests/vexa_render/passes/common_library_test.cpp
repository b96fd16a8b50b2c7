// The common shader library evaluated on the GPU: the full-screen triangle's
// corners and their uv beyond 0..1, temporal noise at frame 0 equal to the
// plain noise, calm water at the origin, luminance weights summing to one, a
// view ray through the centre, and the saturating float-to-integer conversions.

#include <gtest/gtest.h>

#include "../gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::test {
namespace {

// Pixel k of a 4 × 1 target holds check k.
constexpr std::string_view checks_piece = R"(
#ifdef VEXA_ENTRY_vs_fullscreen
void vs_fullscreen() { gl_Position = fullscreen_triangle(uint(gl_VertexID), 0.0).clip; }
#endif
#ifdef VEXA_ENTRY_fs_checks
layout(location = 0) out vec4 out_value;
void fs_checks() {
  int k = int(gl_FragCoord.x);
  if (k == 0) {
    vec2 p = vec2(13.5, 7.5);
    out_value = vec4(temporal_noise(p, 0.0) - interleaved_gradient_noise(p), wave_height(vec2(0.0), 0.0),
                     luminance(vec3(1.0)), interleaved_gradient_noise(p));
  } else if (k == 1) {
    FullscreenOut corner = fullscreen_triangle(1u, 0.25);
    out_value = vec4(corner.clip.xy, corner.uv);
  } else if (k == 2) {
    FullscreenOut corner = fullscreen_triangle(2u, 0.25);
    out_value = vec4(corner.clip.xy, corner.uv);
  } else {
    vec3 ray = view_direction(vec2(0.5), mat4(1.0), mat4(1.0));
    out_value = vec4(ray.z, float(to_u32(-5.0)), float(to_i32(3.7)), float(to_u32(1e12)));
  }
}
#endif
)";

class CommonLibrary : public HeadlessGpu {};

TEST_F(CommonLibrary, FunctionsGiveTheirDefiningValues) {
  const std::array pieces = {checks_piece};
  const gpu::ShaderModule module = shaders::module(device(), "common-checks", pieces);
  const std::array targets = {gpu::ColorTargetState{.format = gpu::TextureFormat::Rgba32Float}};
  const gpu::RenderPipeline pipeline = device().create_render_pipeline(
      {.label = "common-checks",
       .layout = device().create_pipeline_layout({.label = "empty"}),
       .vertex = {.module = module, .entry_point = "vs_fullscreen"},
       .fragment = gpu::FragmentState{.module = module, .entry_point = "fs_checks", .targets = targets}});
  const gpu::Texture target = device().create_texture({.label = "checks",
                                                       .size = {4, 1, 1},
                                                       .format = gpu::TextureFormat::Rgba32Float,
                                                       .usage = gpu::TextureUsage::RenderAttachment});
  gpu::CommandEncoder encoder = device().create_command_encoder();
  const std::array attachments = {gpu::RenderPassColorAttachment{.view = target.create_view()}};
  gpu::RenderPass pass = encoder.begin_render_pass({.label = "checks", .color_attachments = attachments});
  pass.set_pipeline(pipeline);
  pass.draw(3, 1);
  pass.end();
  queue().submit(encoder.finish());

  const gpu::TextureImage image = gpu::read_texture(device(), target);
  const auto at = [&](std::uint32_t x, std::uint32_t c) { return gpu::float_at(image, x, 0, c); };
  EXPECT_EQ(at(0, 0), 0.0F) << "temporal noise at frame 0 is the plain noise";
  EXPECT_NEAR(at(0, 1), 0.0F, 1e-6F) << "calm water at the origin at time 0";
  EXPECT_NEAR(at(0, 2), 1.0F, 1e-6F);
  EXPECT_GE(at(0, 3), 0.0F);
  EXPECT_LT(at(0, 3), 1.0F);
  // Vertex 1: clip (3, -1), uv (2, 1); vertex 2: clip (-1, 3), uv (0, -1).
  EXPECT_EQ(at(1, 0), 3.0F);
  EXPECT_EQ(at(1, 1), -1.0F);
  EXPECT_EQ(at(1, 2), 2.0F);
  EXPECT_EQ(at(1, 3), 1.0F);
  EXPECT_EQ(at(2, 0), -1.0F);
  EXPECT_EQ(at(2, 1), 3.0F);
  EXPECT_EQ(at(2, 2), 0.0F);
  EXPECT_EQ(at(2, 3), -1.0F);
  // With identity matrices the centre ray runs along +z; conversions saturate.
  EXPECT_NEAR(at(3, 0), 1.0F, 1e-6F);
  EXPECT_EQ(at(3, 1), 0.0F);
  EXPECT_EQ(at(3, 2), 3.0F);
  EXPECT_EQ(at(3, 3), 4294967040.0F);
}

}  // namespace
}  // namespace vexa_render::test
