// The scene passes of a whole frame on the headless device, judged by pixel
// rules: a floor point in the floating box's shadow is darker than one in the
// sun, ambient occlusion is darker in the corner of two walls than on the open
// floor, and the velocity debug view shows motion also with temporal
// anti-aliasing off. Every pass's output is left as a picture.

#include <gtest/gtest.h>

#include <string>

#include "../gpu_harness.hpp"
#include "../reference_frame.hpp"
#include "../reference_scene.hpp"

namespace vexa_render::test {
namespace {

constexpr std::uint32_t frame_width = 160;
constexpr std::uint32_t frame_height = 120;

class ScenePasses : public HeadlessGpu {
 protected:
  // The pixel a world point lands on.
  static glm::uvec2 pixel_of(const ReferenceFrame& frame, glm::vec3 world) {
    const glm::vec4 clip = frame.view_proj() * glm::vec4(world - frame.origin(), 1.0F);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {static_cast<std::uint32_t>((ndc.x * 0.5F + 0.5F) * frame_width),
            static_cast<std::uint32_t>((0.5F - ndc.y * 0.5F) * frame_height)};
  }

  // An R8Unorm texel.
  static float unorm_at(const gpu::TextureImage& image, glm::uvec2 p) {
    return static_cast<float>(std::to_integer<std::uint8_t>(image.bytes[std::size_t{p.y} * image.width + p.x])) /
           255.0F;
  }

  static float luminance_at(const gpu::TextureImage& image, glm::uvec2 p) {
    return 0.2126F * gpu::float_at(image, p.x, p.y, 0) + 0.7152F * gpu::float_at(image, p.x, p.y, 1) +
           0.0722F * gpu::float_at(image, p.x, p.y, 2);
  }
};

TEST_F(ScenePasses, ShadowAndAmbientOcclusionFallWhereTheGeometrySaysAndEveryPassLeavesAPicture) {
  ReferenceFrame frame(device(), queue(), frame_width, frame_height, {.sun_dir = day_sun});
  const renderer::DrawList scene = reference_scene();
  frame.render(reference_camera(), scene, 0.0F);
  // Without a history the reflections are off: no pixel reflects anything.
  const gpu::TextureImage first_ssr = gpu::read_texture(device(), frame.targets().ssr.texture());
  for (std::uint32_t y = 0; y < frame_height; y += 3) {
    for (std::uint32_t x = 0; x < frame_width; x += 3)
      ASSERT_EQ(gpu::float_at(first_ssr, x, y, 3), 0.0F) << x << ", " << y;
  }
  frame.painter().text({4.0F, 4.0F}, 12.0F, {1, 1, 1, 1}, ui::align_start, true, "Собери кубики");
  frame.render(reference_camera(), scene, 0.0F);  // the second frame has a history: reflections on

  const targets::Targets& t = frame.targets();
  read_and_save(frame.shadow_map(), "pass-shadow-cascade0", 0);
  read_and_save(t.normal.texture(), "pass-prepass-normal");
  read_and_save(t.depth.texture(), "pass-prepass-depth");
  const gpu::TextureImage ao_raw = read_and_save(t.ao_raw.texture(), "pass-ssao");
  const gpu::TextureImage ao = read_and_save(t.ao.texture(), "pass-ssao-blur");
  const gpu::TextureImage ssr = read_and_save(t.ssr.texture(), "pass-ssr");
  const gpu::TextureImage hdr = read_and_save(t.hdr.texture(), "pass-main");
  read_and_save(t.history[0].texture(), "pass-taa");
  read_and_save(t.down.front().view.texture(), "pass-bloom");
  read_and_save(t.ldr.texture(), "pass-tonemap");
  const gpu::TextureImage final_image = read_and_save(frame.output(), "pass-fxaa-ui");

  // The box's bottom, 2 m up, casts its shadow along the sun onto the floor.
  const glm::vec3 shadowed = box_centre - day_sun * (box_centre.y / day_sun.y);
  const glm::vec3 lit = shadowed + glm::vec3(0.0F, 0.0F, 3.5F);
  const float shadowed_light = luminance_at(hdr, pixel_of(frame, shadowed));
  const float lit_light = luminance_at(hdr, pixel_of(frame, lit));
  EXPECT_LT(shadowed_light, 0.5F * lit_light) << shadowed_light << " in shadow, " << lit_light << " in the sun";

  // Occlusion: just inside the corner against a stretch of open floor.
  const glm::uvec2 corner = pixel_of(frame, wall_corner + glm::vec3(-0.15F, 0.0F, 0.15F));
  const glm::uvec2 open = pixel_of(frame, {1.5F, 0.0F, -1.0F});
  const float corner_ao = unorm_at(ao, corner);
  const float open_ao = unorm_at(ao, open);
  EXPECT_GT(open_ao, 0.85F) << "a flat floor is nearly open";
  EXPECT_LT(corner_ao, open_ao - 0.15F) << corner_ao << " in the corner";
  EXPECT_LT(unorm_at(ao_raw, corner), open_ao);

  // Sky pixels reflect nothing; the floor is rougher than the reflections' threshold.
  EXPECT_EQ(gpu::float_at(ssr, frame_width / 2, 0, 3), 0.0F);
  EXPECT_EQ(gpu::float_at(ssr, open.x, open.y, 3), 0.0F);

  // The sky (top rows) stays unoccluded and lit; the UI text made it onto the final image.
  EXPECT_EQ(unorm_at(ao, {frame_width / 2, 0}), 1.0F);
  EXPECT_GT(luminance_at(hdr, {frame_width / 2, 0}), 0.05F);
  bool text_lit = false;
  for (std::uint32_t x = 4; x < 60; ++x) text_lit |= gpu::rgba8_at(final_image, x, 10).r == 255;
  EXPECT_TRUE(text_lit);
}

// Mended: the velocity view shows motion whether temporal anti-aliasing is on
// or off; it used to fall through to the lit image with it off.
TEST_F(ScenePasses, VelocityViewShowsMotionWithAntiAliasingOff) {
  for (const int debug_view : {0, 5}) {
    SCOPED_TRACE(debug_view);
    ReferenceFrame frame(
        device(), queue(), frame_width, frame_height,
        {.sun_dir = day_sun, .debug_view = debug_view, .taa = false, .env_size = 32, .env_samples = 4});
    frame.render(reference_camera(), reference_scene(), 0.0F);
    const gpu::TextureImage hdr = gpu::read_texture(device(), frame.targets().hdr.texture());
    const gpu::TextureImage taa =
        read_and_save(frame.targets().history[1].texture(), "pass-taa-debug-view-" + std::to_string(debug_view));
    const glm::uvec2 floor = pixel_of(frame, {1.5F, 0.0F, -1.0F});
    const glm::vec3 lit(gpu::float_at(hdr, floor.x, floor.y, 0), gpu::float_at(hdr, floor.x, floor.y, 1),
                        gpu::float_at(hdr, floor.x, floor.y, 2));
    const glm::vec3 out(gpu::float_at(taa, floor.x, floor.y, 0), gpu::float_at(taa, floor.x, floor.y, 1),
                        gpu::float_at(taa, floor.x, floor.y, 2));
    if (debug_view == 0) {
      EXPECT_EQ(out, lit) << "anti-aliasing off passes the frame through";
    } else {
      // A still camera and scene: zero motion, shown as 0.5, with the depth in blue.
      EXPECT_NEAR(out.x, 0.5F, 1e-3F);
      EXPECT_NEAR(out.y, 0.5F, 1e-3F);
      EXPECT_GT(out.z, 0.0F);
      EXPECT_LT(out.z, 1.0F);
    }
  }
}

}  // namespace
}  // namespace vexa_render::test
