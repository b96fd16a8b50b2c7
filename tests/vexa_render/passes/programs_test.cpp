// Every program of the renderer compiles and links on the headless GL 4.5
// device, for both format sets (float targets and the 8-bit fallback): the
// harness fails the test on any GLSL or GL error.

#include <gtest/gtest.h>

#include "../gpu_harness.hpp"
#include "vexa_render/ibl/environment.hpp"
#include "vexa_render/renderer/pipelines.hpp"
#include "vexa_render/targets/layouts.hpp"
#include "vexa_render/ui/ui_pass.hpp"

namespace vexa_render::test {
namespace {

using gpu::TextureFormat;

class Programs : public HeadlessGpu {};

TEST_F(Programs, ScenePipelinesBuildForBothFormatSets) {
  const targets::Layouts layouts = targets::Layouts::create(device());
  const renderer::PipelineFormats format_sets[] = {
      {TextureFormat::Rgba16Float, TextureFormat::Rg16Float, TextureFormat::Rgba8UnormSrgb},
      {TextureFormat::Rgba8Unorm, TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb},
  };
  for (const auto& formats : format_sets) {
    const renderer::Pipelines p = renderer::Pipelines::create(device(), layouts, formats);
    const gpu::RenderPipeline* all[] = {&p.shadow, &p.ssao, &p.ssao_blur,  &p.ssr,      &p.taa,     &p.prepass,
                                        &p.main,   &p.sky,  &p.bloom_down, &p.bloom_up, &p.tonemap, &p.fxaa};
    const char* labels[] = {"shadow", "ssao", "ssao-blur",  "ssr",      "taa",     "prepass",
                            "main",   "sky",  "bloom-down", "bloom-up", "tonemap", "fxaa"};
    for (std::size_t i = 0; i < std::size(all); ++i) {
      EXPECT_TRUE(all[i]->valid()) << labels[i];
      EXPECT_EQ(all[i]->label(), labels[i]);
    }
  }
}

TEST_F(Programs, UiAndBakePipelinesBuild) {
  const ui::UiPass pass(device(), queue(), TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(pass.atlas().label(), "ui-atlas");
  EXPECT_EQ(pass.vertex_capacity(), 4096U);
  // The bake compiles its two programs and draws all 42 passes; errors fail the test.
  const ibl::Environment environment =
      ibl::Environment::bake(device(), queue(), TextureFormat::Rgba16Float, {0.0F, 1.0F, 0.0F}, 32, 4);
  EXPECT_EQ(environment.specular.mip_level_count(), 6U);
  EXPECT_EQ(environment.specular.size().depth_or_array_layers, 6U);
  EXPECT_EQ(environment.irradiance.size().width, 16U);
  EXPECT_EQ(environment.specular_view.dimension(), gpu::TextureViewDimension::Cube);
}

}  // namespace
}  // namespace vexa_render::test
