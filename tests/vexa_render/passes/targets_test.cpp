// The render targets on the device: sizes, labels and formats, the bloom chain
// built from the plan, and a zero size raised to one pixel.

#include "vexa_render/targets/targets.hpp"

#include <gtest/gtest.h>

#include "../gpu_harness.hpp"

namespace vexa_render::test {
namespace {

using gpu::TextureFormat;

// `make` builds the Targets from small stand-alone inputs: a 3-layer shadow array and one cube
// view. The tests check only what Targets::create makes for its own textures and groups.
class TargetsOnDevice : public HeadlessGpu {
 protected:
  targets::Targets make(std::uint32_t w, std::uint32_t h, std::size_t bloom_levels, targets::TargetFormats formats) {
    // The shadow texture is 16 × 16 with 3 array layers. It is bound below through a D2Array view,
    // the same way ReferenceFrame binds its shadow map.
    const gpu::Texture shadow =
        device().create_texture({.label = "shadow-map",
                                 .size = {16, 16, 3},
                                 .format = TextureFormat::Depth32Float,
                                 .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
    const gpu::Texture cube = device().create_texture({.label = "env",
                                                       .size = {4, 4, 6},
                                                       .format = TextureFormat::Rgba16Float,
                                                       .usage = gpu::TextureUsage::TextureBinding});
    // One cube view fills both the specular and irradiance slots.
    const gpu::TextureView cube_view = cube.create_view({.dimension = gpu::TextureViewDimension::Cube});
    const targets::TargetInputs inputs{
        .shadow_map = shadow.create_view({.dimension = gpu::TextureViewDimension::D2Array}),
        .shadow_sampler =
            device().create_sampler({.label = "shadow-sampler", .compare = gpu::CompareFunction::LessEqual}),
        .env_specular = cube_view,
        .env_irradiance = cube_view,
        .linear_sampler = device().create_sampler({.label = "linear-sampler", .mag_filter = gpu::FilterMode::Linear}),
        .nearest_sampler = device().create_sampler({.label = "nearest-sampler"})};
    return targets::Targets::create(device(), targets::Layouts::create(device()), inputs, formats, w, h, bloom_levels);
  }
};

TEST_F(TargetsOnDevice, TexturesCarryTheirSizesLabelsAndFormats) {
  // The first format is expected on hdr, ssr and both history targets; the second is expected on
  // velocity.
  const targets::Targets t = make(200, 100, 6, {TextureFormat::Rgba16Float, TextureFormat::Rg16Float});
  EXPECT_EQ(t.width, 200U);
  EXPECT_EQ(t.height, 100U);
  // Every full-size target must carry its label and format at 200 × 100. Normal, the AO targets,
  // depth and ldr keep fixed formats whatever set is passed.
  const struct {
    const gpu::TextureView* view;
    const char* label;
    TextureFormat format;
  } expected[] = {
      {&t.depth, "depth", TextureFormat::Depth32Float},
      {&t.normal, "normal", TextureFormat::Rgba8Unorm},
      {&t.velocity, "velocity", TextureFormat::Rg16Float},
      {&t.ao_raw, "ao-raw", TextureFormat::R8Unorm},
      {&t.ao, "ao", TextureFormat::R8Unorm},
      {&t.hdr, "hdr", TextureFormat::Rgba16Float},
      {&t.ssr, "ssr", TextureFormat::Rgba16Float},
      {&t.history[0], "history-a", TextureFormat::Rgba16Float},
      {&t.history[1], "history-b", TextureFormat::Rgba16Float},
      {&t.ldr, "ldr", TextureFormat::Rgba8Unorm},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    EXPECT_EQ(e.view->texture().label(), e.label);
    EXPECT_EQ(e.view->format(), e.format);
    EXPECT_EQ(e.view->width(), 200U);
    EXPECT_EQ(e.view->height(), 100U);
  }
  // 100 × 50, 50 × 25, 25 × 12: then a side is below 16.
  ASSERT_EQ(t.down.size(), 3U);
  // There is one up step fewer than there are down levels, because upsampling starts from the
  // smallest level.
  ASSERT_EQ(t.up.size(), 2U);
  EXPECT_EQ(t.down[2].view.width(), 25U);
  EXPECT_EQ(t.down[2].view.height(), 12U);
  EXPECT_EQ(t.down[0].view.texture().label(), "bloom");
  // Level 0's own bind group is empty, because rendering takes level 0's group from
  // bloom_first_groups[slot].
  EXPECT_FALSE(t.down[0].bind_group) << "level 0 is drawn with the first-downsample groups";
  EXPECT_EQ(t.up[0].view.width(), 50U) << "up steps start at the smallest level";
  EXPECT_EQ(t.up[1].view.width(), 100U);
  EXPECT_EQ(t.tonemap_params.label(), "post-params");
  EXPECT_EQ(t.tonemap_groups[1].label(), "tonemap");
  EXPECT_EQ(t.bloom_first_groups[0].label(), "post");
}

TEST_F(TargetsOnDevice, ZeroSizeMakesOnePixelAndNoBloom) {
  // Both sides are 0 and both formats are 8-bit. The velocity target must take the first format of
  // the set, and a 1 × 1 frame gets no bloom levels.
  const targets::Targets t = make(0, 0, 6, {TextureFormat::Rgba8Unorm, TextureFormat::Rgba8Unorm});
  EXPECT_EQ(t.width, 1U);
  EXPECT_EQ(t.height, 1U);
  EXPECT_EQ(t.hdr.width(), 1U);
  EXPECT_EQ(t.velocity.format(), TextureFormat::Rgba8Unorm);
  EXPECT_TRUE(t.down.empty());
  EXPECT_TRUE(t.up.empty());
}

}  // namespace
}  // namespace vexa_render::test
