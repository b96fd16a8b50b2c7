// The scene passes of a whole frame on the headless device, judged by pixel
// rules: a floor point in the floating box's shadow is darker than one in the
// sun, ambient occlusion is darker in the corner of two walls than on the open
// floor, and the velocity debug view shows motion also with temporal
// anti-aliasing off. Every pass's output is left as a picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../gpu_harness.hpp"
#include "../reference_scene.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_render::test {
namespace {

constexpr std::uint32_t frame_width = 160;
constexpr std::uint32_t frame_height = 120;

class ScenePasses : public ::testing::Test {
 protected:
  // The renderer headless under the reference scene's day sun, temporal
  // anti-aliasing off and a small environment bake (`env_samples` per texel).
  static std::unique_ptr<renderer::Renderer> day_renderer(std::uint32_t env_samples) {
    auto created = renderer::Renderer::create(nullptr, frame_width, frame_height, {.debug = true});
    EXPECT_TRUE(created.has_value()) << profile::error_text(created.error());
    if (!created) return nullptr;
    std::unique_ptr<renderer::Renderer> r = std::move(*created);
    r->device().set_error_hook([](std::string_view message) { ADD_FAILURE() << "GPU error: " << message; });
    r->set_render_scale(1.0F);
    r->quality().taa = false;
    r->quality().env_size = 32;
    r->quality().env_samples = env_samples;
    r->set_time_of_day(profile::TimeOfDay::Day);
    EXPECT_EQ(profile::sun_direction(profile::TimeOfDay::Day), day_sun);
    return r;
  }

  // The pixel a world point lands on.
  static glm::uvec2 pixel_of(const renderer::Renderer& r, glm::vec3 world) {
    const glm::vec4 clip =
        r.uniform().unjittered_view_proj * glm::vec4(world - glm::vec3(r.uniform().origin), 1.0F);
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
  const std::unique_ptr<renderer::Renderer> frame = day_renderer(16);
  ASSERT_NE(frame, nullptr);
  const gpu::Device& device = frame->device();
  const renderer::DrawList scene = reference_scene();
  frame->render(reference_camera(), scene, 0.0F);
  // Without a history the reflections are off: no pixel reflects anything.
  const gpu::TextureImage first_ssr = gpu::read_texture(device, frame->targets().ssr.texture());
  for (std::uint32_t y = 0; y < frame_height; y += 3) {
    for (std::uint32_t x = 0; x < frame_width; x += 3)
      ASSERT_EQ(gpu::float_at(first_ssr, x, y, 3), 0.0F) << x << ", " << y;
  }
  frame->painter().text({4.0F, 4.0F}, 12.0F, {1, 1, 1, 1}, ui::align_start, ui::TextStyle::Shadowed, "Собери кубики");
  frame->render(reference_camera(), scene, 0.0F);  // the second frame has a history: reflections on

  const targets::Targets& t = frame->targets();
  read_and_save_picture(device, frame->shadow_map(), "pass-shadow-cascade0", 0);
  read_and_save_picture(device, t.normal.texture(), "pass-prepass-normal");
  read_and_save_picture(device, t.depth.texture(), "pass-prepass-depth");
  const gpu::TextureImage ao_raw = read_and_save_picture(device, t.ao_raw.texture(), "pass-ssao");
  const gpu::TextureImage ao = read_and_save_picture(device, t.ao.texture(), "pass-ssao-blur");
  const gpu::TextureImage ssr = read_and_save_picture(device, t.ssr.texture(), "pass-ssr");
  const gpu::TextureImage hdr = read_and_save_picture(device, t.hdr.texture(), "pass-main");
  read_and_save_picture(device, t.history[0].texture(), "pass-taa");
  read_and_save_picture(device, t.down.front().view.texture(), "pass-bloom");
  read_and_save_picture(device, t.ldr.texture(), "pass-tonemap");
  const gpu::TextureImage final_image = read_and_save_picture(device, frame->surface().presented(), "pass-fxaa-ui");

  // The box's bottom, 2 m up, casts its shadow along the sun onto the floor.
  const glm::vec3 shadowed = box_centre - day_sun * (box_centre.y / day_sun.y);
  const glm::vec3 lit = shadowed + glm::vec3(0.0F, 0.0F, 3.5F);
  const float shadowed_light = luminance_at(hdr, pixel_of(*frame, shadowed));
  const float lit_light = luminance_at(hdr, pixel_of(*frame, lit));
  EXPECT_LT(shadowed_light, 0.5F * lit_light) << shadowed_light << " in shadow, " << lit_light << " in the sun";

  // Occlusion: just inside the corner against a stretch of open floor.
  const glm::uvec2 corner = pixel_of(*frame, wall_corner + glm::vec3(-0.15F, 0.0F, 0.15F));
  const glm::uvec2 open = pixel_of(*frame, {1.5F, 0.0F, -1.0F});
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
    const std::unique_ptr<renderer::Renderer> frame = day_renderer(4);
    ASSERT_NE(frame, nullptr);
    frame->set_debug_view(static_cast<profile::DebugView>(debug_view));
    frame->render(reference_camera(), reference_scene(), 0.0F);
    const gpu::TextureImage hdr = gpu::read_texture(frame->device(), frame->targets().hdr.texture());
    const gpu::TextureImage taa = read_and_save_picture(frame->device(), frame->targets().history[1].texture(),
                                                        "pass-taa-debug-view-" + std::to_string(debug_view));
    const glm::uvec2 floor = pixel_of(*frame, {1.5F, 0.0F, -1.0F});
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
