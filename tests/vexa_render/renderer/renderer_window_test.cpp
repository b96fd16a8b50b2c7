// The renderer in a real window (Xvfb in CI): created on the window, it draws,
// presents and follows a resize, and the picture in the window matches the
// headless one. Skipped without a display.

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <vector>

#include "frame_scene.hpp"
#include "vexa_render/gpu/readback.hpp"
#include "vexa_render/renderer/renderer.hpp"

namespace vexa_render::renderer {
namespace {

using namespace test;

// The GL driver GLX loads is unloaded at exit before LeakSanitizer looks;
// pinning it keeps its name on its leaks so they stay suppressed.
void pin_gl_driver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string_view path = info->dlpi_name;
        if (path.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// Two frames of the scene at the Day light, render scale pinned to 1.
void draw_scene_frames(Renderer& renderer) {
  renderer.set_render_scale(1.0F);
  renderer.set_time_of_day(profile::TimeOfDay::Day);
  const DrawList list = scene();
  for (int i = 0; i < 2; ++i) {
    renderer.painter().text(text_at, 20.0F, {1.0F, 1.0F, 1.0F, 1.0F}, ui::align_start, ui::TextStyle::Plain, "Привет");
    EXPECT_TRUE(renderer.render(scene_camera(), list, 0.1F * static_cast<float>(i + 1)));
  }
}

// RGBA rows, top first.
std::vector<std::uint8_t> headless_picture() {
  auto created = Renderer::create(nullptr, frame_width, frame_height);
  EXPECT_TRUE(created.has_value());
  if (!created) return {};
  draw_scene_frames(**created);
  const gpu::TextureImage image = gpu::read_texture((*created)->device(), (*created)->surface().presented());
  return gpu::to_rgba8(image);
}

TEST(RendererWindow, DrawsResizesAndPresentsWhatHeadlessDraws) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  const std::vector<std::uint8_t> expected = headless_picture();
  ASSERT_EQ(expected.size(), std::size_t{frame_width} * frame_height * 4);

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  gpu::prepare_window_attributes(true);
  SDL_Window* window = SDL_CreateWindow("vexa-renderer-test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        frame_width, frame_height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  for (int i = 0; i < 20; ++i) {  // let the window be mapped
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    auto created = Renderer::create(window, std::uint32_t(width), std::uint32_t(height), {.debug = true});
    ASSERT_TRUE(created.has_value()) << profile::error_text(created.error());
    pin_gl_driver();
    Renderer& renderer = **created;
    renderer.device().set_error_hook([](std::string_view message) { ADD_FAILURE() << "GPU error: " << message; });
    ASSERT_EQ(renderer.stats().window_size, glm::uvec2(frame_width, frame_height));
    draw_scene_frames(renderer);

    // The window counts rows from the bottom.
    std::vector<std::uint8_t> shown(expected.size());
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    double difference = 0.0;
    int far_off = 0;
    for (std::uint32_t y = 0; y < frame_height; ++y) {
      for (std::uint32_t x = 0; x < frame_width; ++x) {
        for (std::uint32_t c = 0; c < 3; ++c) {
          const int a = expected[(y * frame_width + x) * 4 + c];
          const int b = shown[((frame_height - 1 - y) * frame_width + x) * 4 + c];
          difference += std::abs(a - b);
          far_off += std::abs(a - b) > 24 ? 1 : 0;
        }
      }
    }
    EXPECT_LT(difference / (frame_width * frame_height * 3.0), 2.0);
    EXPECT_LT(far_off, static_cast<int>(frame_width * frame_height * 3 / 100));

    // A resized window: the old configuration is outdated until the renderer follows.
    SDL_SetWindowSize(window, 400, 200);
    for (int i = 0; i < 10; ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width == 400) {
      EXPECT_FALSE(renderer.render(scene_camera(), scene(), 1.0F));
    }
    renderer.resize(std::uint32_t(width), std::uint32_t(height));
    EXPECT_EQ(renderer.stats().target_size, glm::uvec2(width, height));
    EXPECT_TRUE(renderer.render(scene_camera(), scene(), 1.1F));
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace vexa_render::renderer
