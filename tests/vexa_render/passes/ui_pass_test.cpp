// The UI pass on the GPU: rectangles and text land where the painter's layout
// puts them, in the colour asked for (the sRGB surface stores the sRGB value
// back), over what was there; the atlas starts cleared; the vertex buffer grows
// to the next power of two.

#include "vexa_render/ui/ui_pass.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "../gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"

namespace vexa_render::test {
namespace {

constexpr std::uint32_t screen_width = 200;
constexpr std::uint32_t screen_height = 80;

class UiPassGpu : public HeadlessGpu {
 protected:
  gpu::Texture screen() {
    gpu::Texture texture =
        device().create_texture({.label = "screen",
                                 .size = {screen_width, screen_height, 1},
                                 .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                 .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    gpu::CommandEncoder encoder = device().create_command_encoder();
    const std::array attachments = {
        gpu::RenderPassColorAttachment{.view = texture.create_view(), .clear_value = {0.0, 0.0, 0.0, 1.0}}};
    encoder.begin_render_pass({.label = "clear", .color_attachments = attachments}).end();
    queue().submit(encoder.finish());
    return texture;
  }

  void draw(ui::UiPass& pass, ui::UiPainter& painter, const gpu::Texture& target) {
    gpu::CommandEncoder encoder = device().create_command_encoder();
    pass.draw(device(), queue(), encoder, target.create_view(), painter);
    queue().submit(encoder.finish());
  }
};

TEST_F(UiPassGpu, AtlasStartsCleared) {
  const ui::UiPass pass(device(), queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  const gpu::TextureImage atlas = gpu::read_texture(device(), pass.atlas());
  ASSERT_EQ(atlas.bytes.size(), std::size_t{ui::atlas_size} * ui::atlas_size);
  EXPECT_TRUE(std::all_of(atlas.bytes.begin(), atlas.bytes.end(), [](std::byte b) { return b == std::byte{0}; }));
}

TEST_F(UiPassGpu, RectanglesAndTextLandWhereTheLayoutPutsThem) {
  ui::UiPass pass(device(), queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  ui::UiPainter painter;
  painter.set_screen(screen_width, screen_height);
  painter.rect({10.0F, 10.0F}, {40.0F, 20.0F}, 0.0F, {1.0F, 0.5F, 0.0F, 1.0F});
  painter.rect({60.0F, 10.0F}, {30.0F, 30.0F}, 15.0F, {0.0F, 0.0F, 1.0F, 0.5F});  // a disc, half transparent
  const glm::vec2 text_at{100.0F, 40.0F};
  const glm::vec2 text_size = painter.measure("Жук", 24.0F);
  painter.text(text_at, 24.0F, {1.0F, 1.0F, 1.0F, 1.0F}, ui::align_start, ui::TextStyle::Plain, "Жук");
  const gpu::Texture target = screen();
  draw(pass, painter, target);
  EXPECT_TRUE(painter.vertices().empty()) << "the pass empties the list";
  EXPECT_TRUE(painter.uploads().empty());
  const gpu::TextureImage image = read_and_save(target, "ui-pass");

  // Inside the first rectangle its sRGB colour, outside black; the edge pixel
  // centres lie half a pixel inside, so they are fully covered.
  for (const auto& [x, y] : {std::pair{10U, 10U}, {49U, 29U}, {30U, 20U}}) {
    const gpu::Rgba8 texel = gpu::rgba8_at(image, x, y);
    EXPECT_EQ(texel.r, 255);
    EXPECT_NEAR(texel.g, 128, 1) << "0.5 through linear and back";
    EXPECT_EQ(texel.b, 0);
  }
  EXPECT_EQ(gpu::rgba8_at(image, 9, 15), (gpu::Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(gpu::rgba8_at(image, 50, 15), (gpu::Rgba8{0, 0, 0, 255}));
  // The disc: its centre half blue over black (premultiplied: linear 0.5 blue,
  // stored as sRGB 188), its bounding box's corner left black.
  const gpu::Rgba8 centre = gpu::rgba8_at(image, 75, 25);
  EXPECT_EQ(centre.r, 0);
  EXPECT_NEAR(centre.b, 188, 1);
  EXPECT_EQ(gpu::rgba8_at(image, 61, 11), (gpu::Rgba8{0, 0, 0, 255}));

  // Text: lit pixels only inside the measured box, and plenty of them.
  int lit_inside = 0;
  for (std::uint32_t y = 0; y < screen_height; ++y) {
    for (std::uint32_t x = 95; x < screen_width; ++x) {
      const gpu::Rgba8 texel = gpu::rgba8_at(image, x, y);
      if (texel.r == 0) continue;
      const bool inside =
          x >= text_at.x - 1 && x <= text_at.x + text_size.x + 1 && y >= text_at.y && y < text_at.y + text_size.y;
      EXPECT_TRUE(inside) << x << ", " << y;
      lit_inside += inside && texel.r == 255 ? 1 : 0;
    }
  }
  EXPECT_GT(lit_inside, 40) << "solid glyph strokes";
}

TEST_F(UiPassGpu, VertexBufferGrowsToThePowerOfTwo) {
  EXPECT_EQ(ui::grown_vertex_capacity(4096, 4096), 4096U);
  EXPECT_EQ(ui::grown_vertex_capacity(4096, 4097), 8192U);
  EXPECT_EQ(ui::grown_vertex_capacity(8192, 10), 8192U) << "never shrinks";

  ui::UiPass pass(device(), queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  ui::UiPainter painter;
  painter.set_screen(screen_width, screen_height);
  for (int i = 0; i < 683; ++i) painter.rect({1.0F, 1.0F}, {2.0F, 2.0F}, 0.0F, {1, 1, 1, 1});  // 4098 vertices
  const gpu::Texture target = screen();
  draw(pass, painter, target);
  EXPECT_EQ(pass.vertex_capacity(), 8192U);
  EXPECT_EQ(gpu::rgba8_at(gpu::read_texture(device(), target), 1, 1), (gpu::Rgba8{255, 255, 255, 255}));
}

}  // namespace
}  // namespace vexa_render::test
