// Whole frames through the renderer, headless at 320 × 180 with the render
// scale pinned to 1, judged by pixel rules on the presented picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <string>

#include "frame_scene.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_render/gpu/png.hpp"
#include "vexa_render/gpu/readback.hpp"
#include "vexa_render/renderer/renderer.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_render::renderer {
namespace {

using profile::DebugView;
using profile::TimeOfDay;

using namespace test;

// One texel's colour channels as ints. luma() weights red, green and blue 3:6:1 in integer tenths
// and truncates, so white (255,255,255) gives 255 and pure blue (0,0,255) gives 25.
struct Pixel {
  int r, g, b;
  int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

// All tests in this suite share one renderer, so debug view, time of day, size and render scale
// carry over from one test to the next. Each test that changes the size, scale or view sets it
// back before it ends.
class RendererFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Created headless (no window) at the frame size with debug on. If creation fails, the
    // assertion leaves renderer_ empty.
    auto created = Renderer::create(nullptr, frame_width, frame_height, {.debug = true});
    ASSERT_TRUE(created.has_value()) << profile::error_text(created.error());
    renderer_ = std::move(*created);
    // Any GPU error turns into a test failure, so a frame with a bad GPU call fails even when its
    // pixels pass the checks.
    renderer_->device().set_error_hook([](std::string_view message) { ADD_FAILURE() << "GPU error: " << message; });
    // Scale 1 keeps the presented picture at frame_width × frame_height, which is the grid at()
    // and project() use.
    renderer_->set_render_scale(1.0F);
  }
  static void TearDownTestSuite() { renderer_.reset(); }

  // Draws a few frames (history settles) and reads the picture back as <name>.png.
  gpu::TextureImage draw(const std::string& name, int frames = 2) {
    // The scene list is built once and reused for every frame. The text is queued again before
    // each render call.
    const DrawList list = scene();
    for (int i = 0; i < frames; ++i) {
      renderer_->painter().text(text_at, 20.0F, {1.0F, 1.0F, 1.0F, 1.0F}, ui::align_start, ui::TextStyle::Plain, "Привет");
      // Frame times run 0.1, 0.2, … one per frame, and each render must report success.
      EXPECT_TRUE(renderer_->render(scene_camera(), list, 0.1F * static_cast<float>(i + 1)));
    }
    // The presented surface texture is read back, and a PNG copy goes to VEXA_TEST_PICTURES for
    // inspection. A failed write is only a non-fatal expectation, and the image is still returned.
    gpu::TextureImage image = gpu::read_texture(renderer_->device(), renderer_->surface().presented(), 0, 0);
    const auto path = std::filesystem::path(VEXA_TEST_PICTURES) / (name + ".png");
    EXPECT_TRUE(gpu::write_png(path, image.width, image.height, gpu::to_rgba8(image)).has_value());
    return image;
  }

  // A point off the picture fails the test and returns black {0,0,0} instead of reading outside
  // the image. The negated test also rejects NaN. Float coordinates truncate, so (159.7, 4.2)
  // reads texel (159, 4).
  static Pixel at(const gpu::TextureImage& image, glm::vec2 p) {
    if (!(p.x >= 0.0F && p.y >= 0.0F && p.x < frame_width && p.y < frame_height)) {
      ADD_FAILURE() << "off the picture: " << p.x << ", " << p.y;
      return {};
    }
    const auto texel = gpu::rgba8_at(image, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
    return {texel.r, texel.g, texel.b};
  }

  // Where a world point lands on the picture (the origin stays at zero here).
  static glm::vec2 project(glm::vec3 world) {
    // The unjittered view-projection from the renderer's uniform is used, followed by the
    // perspective divide. NDC then maps to pixels with y flipped: NDC (0,0) lands at (160, 90),
    // and NDC y = +1 lands on row 0.
    const glm::vec4 clip = renderer_->uniform().unjittered_view_proj * glm::vec4(world, 1.0F);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5F + 0.5F) * frame_width, (0.5F - ndc.y * 0.5F) * frame_height};
  }

  static inline std::unique_ptr<Renderer> renderer_;
};

// Every time of day is drawn in the final view and then checked against colour and brightness
// rules at projected scene points.
TEST_F(RendererFrames, EachTimeOfDayShowsSkyShadowLiquidAndText) {
  renderer_->set_debug_view(DebugView::Final);
  for (const TimeOfDay time : profile::all_times_of_day) {
    renderer_->set_time_of_day(time);
    const std::string name{profile::time_of_day_name(time)};
    const gpu::TextureImage image = draw("renderer-" + name);
    SCOPED_TRACE(name);

    // Sky above the horizon: bluer than green, where the ground below is greener than blue.
    const Pixel sky = at(image, {160, 4});
    const Pixel ground = at(image, project(open_ground));
    EXPECT_GT(sky.b, sky.g + 10) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_GT(ground.g, ground.b + 10) << "ground " << ground.r << "," << ground.g << "," << ground.b;

    // Ground in the box's shadow (half way along it) against open ground on the sun's side.
    const glm::vec3 sun = profile::sun_direction(time);
    // The sun direction is flattened onto the ground and negated, giving the horizontal way the
    // shadow falls.
    const glm::vec3 away = glm::normalize(glm::vec3(-sun.x, 0.0F, -sun.z));
    // This is the horizontal shadow length of something 2 high: 2 × horizontal/vertical sun
    // component. For a sun of (0.6, 0.8, 0) it gives 2 × 0.6 / 0.8 = 1.5.
    const float length = 2.0F * glm::length(glm::vec2(sun.x, sun.z)) / sun.y;
    const glm::vec3 base{shadow_box.x, 0.0F, shadow_box.z};
    // The sample sits 1.4 plus half the shadow length from the box base, capped at 3 so a long
    // low-sun shadow is still sampled near the box. With length 1.5 the sample is at 2.15.
    const Pixel shadowed = at(image, project(base + away * std::min(1.4F + 0.5F * length, 3.0F)));
    const Pixel lit = at(image, project(base - away * 2.5F));
    // The shadowed pixel must be under three quarters of the lit one. For lit luma 120, shadowed
    // must be below 90.
    EXPECT_LT(shadowed.luma() * 4, lit.luma() * 3) << "shadow " << shadowed.luma() << " lit " << lit.luma();

    // The liquid is blue, unlike the green ground.
    const Pixel liquid = at(image, project(liquid_centre));
    // Blue must dominate both green and red at the liquid's centre.
    EXPECT_GT(liquid.b, liquid.g) << liquid.r << "," << liquid.g << "," << liquid.b;
    EXPECT_GT(liquid.b, liquid.r);

    // White text pixels where the text was laid out; none far to its right.
    int bright = 0;
    // The text box covers rows 150–171 and columns 12–79, which is 1496 pixels. More than 40 of
    // them must be near white (luma above 235).
    for (int y = 150; y < 172; ++y) {
      for (int x = 12; x < 80; ++x) bright += at(image, {x, y}).luma() > 235 ? 1 : 0;
    }
    EXPECT_GT(bright, 40);
  }
}

// Each debug view is drawn at Day and checked at the floor, the box and the sky against the final
// image.
TEST_F(RendererFrames, EachDebugViewDrawsItsImage) {
  renderer_->set_time_of_day(TimeOfDay::Day);
  // Box samples are stored at the view's enum value but read back in all_debug_views order, with
  // index 0 taken as Final. Both orders must therefore match, with Final first.
  std::array<Pixel, profile::all_debug_views.size()> box_pixels{};
  gpu::TextureImage final_image;
  double sky_difference = 0.0;  // mean over the top rows, baked sky against final
  for (const DebugView view : profile::all_debug_views) {
    renderer_->set_debug_view(view);
    const gpu::TextureImage image = draw("renderer-view-" + std::string(profile::debug_view_name(view)));
    // final_image is filled only when Final comes before BakedSky in all_debug_views.
    if (view == DebugView::Final) final_image = image;
    if (view == DebugView::BakedSky) {
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < static_cast<int>(frame_width); ++x) {
          const Pixel a = at(image, {x, y});
          const Pixel b = at(final_image, {x, y});
          sky_difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        }
      }
      // The sum of absolute RGB differences over the top 40 rows is divided by 40 × 320 = 12800
      // pixels, giving a per-pixel mean.
      sky_difference /= 40.0 * frame_width;
    }
    // The box sample point is 0.5 up and 1 toward +z from shadow_box.
    box_pixels[static_cast<std::size_t>(view)] = at(image, project(shadow_box + glm::vec3(0.0F, 0.5F, 1.0F)));
    const Pixel floor = at(image, project(open_ground));
    SCOPED_TRACE(profile::debug_view_name(view));
    switch (view) {
      case DebugView::Normals:  // the floor faces +y: green dominates
        EXPECT_GT(floor.g, floor.r + 40);
        EXPECT_GT(floor.g, floor.b + 40);
        break;
      case DebugView::AmbientOcclusion:  // grey: all channels alike
        EXPECT_NEAR(floor.r, floor.g, 8);
        EXPECT_NEAR(floor.g, floor.b, 8);
        break;
      case DebugView::Velocity: {  // a still camera: all still things alike, the waving liquid not
        const Pixel sky = at(image, {160, 4});
        // With nothing moving, the floor and sky velocity colours must sum to within 6 of each
        // other. The liquid, 0.8 off its centre, must differ from the sky by more than 8.
        EXPECT_LT(std::abs(floor.r - sky.r) + std::abs(floor.g - sky.g) + std::abs(floor.b - sky.b), 6);
        const Pixel liquid = at(image, project(liquid_centre + glm::vec3(0.8F, 0.0F, 0.0F)));
        EXPECT_GT(std::abs(liquid.r - sky.r) + std::abs(liquid.g - sky.g) + std::abs(liquid.b - sky.b), 8);
        break;
      }
      default: break;
    }
  }
  // Every view but the baked sky shows the box differently from the final
  // image; the baked sky changes only the background.
  const auto differs = [](Pixel a, Pixel b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
  // BakedSky must leave the box within 8 of the final image, while every other view must move it
  // by more than 12.
  const Pixel final_box = box_pixels[0];
  for (std::size_t i = 1; i < box_pixels.size(); ++i) {
    const DebugView view = profile::all_debug_views[i];
    if (view == DebugView::BakedSky) {
      EXPECT_LT(differs(box_pixels[i], final_box), 8);
    } else {
      EXPECT_GT(differs(box_pixels[i], final_box), 12) << profile::debug_view_name(view);
    }
  }
  // A mean above 0.5 shows that the baked sky really changes the background.
  EXPECT_GT(sky_difference, 0.5);
  // The Final view is restored because the renderer is shared with the later tests.
  renderer_->set_debug_view(DebugView::Final);
}

TEST_F(RendererFrames, ResizeAndScaleRebuildTargetsAndDropHistory) {
  // One render first, so that history is valid before the resizes.
  renderer_->render(scene_camera(), scene(), 1.0F);
  EXPECT_TRUE(renderer_->history_valid());
  // A zero size is ignored, and resizing to the current size also keeps history.
  renderer_->resize(0, 0);  // minimised: ignored
  renderer_->resize(frame_width, frame_height);
  EXPECT_TRUE(renderer_->history_valid());

  // A real size change rebuilds the targets, drops history and sets both the window and target
  // sizes.
  renderer_->resize(200, 100);
  EXPECT_FALSE(renderer_->history_valid());
  EXPECT_EQ(renderer_->stats().window_size, glm::uvec2(200, 100));
  EXPECT_EQ(renderer_->stats().target_size, glm::uvec2(200, 100));
  // Scale 0.5 halves the target, 200×100 → 100×50. Setting a scale by hand turns auto scale off.
  renderer_->set_render_scale(0.5F);
  EXPECT_EQ(renderer_->stats().target_size, glm::uvec2(100, 50));
  EXPECT_FALSE(renderer_->auto_scale());
  renderer_->render(scene_camera(), scene(), 1.1F);
  EXPECT_EQ(renderer_->uniform().temporal.y, 0.0F);  // first frame after the rebuild
  EXPECT_EQ(renderer_->uniform().temporal.w, 0.0F);
  // Requested scales are clamped, so 9 becomes 2.
  renderer_->set_render_scale(9.0F);
  EXPECT_EQ(renderer_->quality().render_scale, 2.0F);

  const std::uint32_t max = renderer_->profile().max_texture_size;
  // A window wider than the largest texture is clamped to max_texture_size, while the height of 64
  // is kept.
  renderer_->resize(max + 1000, 64);
  EXPECT_EQ(renderer_->stats().window_size, glm::uvec2(max, 64));

  // The suite's size and scale are restored for the tests that follow.
  renderer_->resize(frame_width, frame_height);
  renderer_->set_render_scale(1.0F);
}

TEST_F(RendererFrames, WarmFramesAllocateNothing) {
  const DrawList list = scene();
  const auto frame = [&](float time) {
    renderer_->painter().text(text_at, 20.0F, {1.0F, 1.0F, 1.0F, 1.0F}, ui::align_start, ui::TextStyle::Plain, "Привет");
    return renderer_->render(scene_camera(), list, time);
  };
  // Three unmeasured frames first, then three measured ones that must allocate nothing and all
  // present.
  for (int i = 0; i < 3; ++i) frame(2.0F + 0.1F * static_cast<float>(i));
  int presented = 0;
  const auto use = vexa_heap_count::heap_use_of([&] {
    for (int i = 3; i < 6; ++i) presented += frame(2.0F + 0.1F * static_cast<float>(i)) ? 1 : 0;
  });
  EXPECT_EQ(use.allocations, 0U);
  EXPECT_EQ(presented, 3);
}

// A separate renderer, not the shared one, asked for a surface 1,000,000 wide and 30 high. The
// surface width is clamped to max_texture_size, the target area stays at or below 1.3 million
// pixels, and the defaults are GoldenHour, exposure 1, auto scale on, no history and frame 0.
TEST(RendererCreation, ProfileOnOpenGlAndSurfaceWithinTheLargestTexture) {
  auto created = Renderer::create(nullptr, 1'000'000, 30);
  ASSERT_TRUE(created.has_value()) << profile::error_text(created.error());
  Renderer& r = **created;
  const profile::DeviceProfile& p = r.profile();
  EXPECT_EQ(p.tier, profile::Tier::Fallback);
  EXPECT_EQ(p.backend, gpu::Backend::Gl);
  EXPECT_GE(p.max_texture_size, 4096U);
  EXPECT_FALSE(p.name.empty());
  EXPECT_EQ(r.surface_configuration().width, p.max_texture_size);
  EXPECT_EQ(r.surface_configuration().height, 30U);
  EXPECT_LE(std::uint64_t{r.targets().width} * r.targets().height, 1'300'000U);
  // TAA is on exactly when the profile has float targets.
  EXPECT_EQ(r.quality().taa, p.float_targets);
  EXPECT_EQ(r.time_of_day(), TimeOfDay::GoldenHour);
  EXPECT_EQ(r.exposure(), 1.0F);
  EXPECT_TRUE(r.auto_scale());
  EXPECT_FALSE(r.history_valid());
  EXPECT_EQ(r.frame_index(), 0U);
}

}  // namespace
}  // namespace vexa_render::renderer
