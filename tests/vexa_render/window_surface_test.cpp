// The window surface on a real display (Xvfb in CI): frames reach the window
// upright, which takes the one flip of the final blit, and a window whose size
// changed asks for a new configuration. Skipped without a display; the
// headless tests need none.

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/gpu/surface.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::test {
namespace {

using namespace gpu;

// Top half red, bottom half blue, by uv.
constexpr std::string_view halves_piece = R"(
#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void fs_halves() { out_color = v_uv.y < 0.5 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0); }
#endif
)";

// The GL driver that GLX loads is unloaded at exit before LeakSanitizer looks,
// which leaves its leaks unattributed (and so unsuppressible). Pinning it keeps
// its name on them.
void pin_gl_driver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string_view path = info->dlpi_name;
        if (path.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

class WindowSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    prepare_window_attributes(true);
    window_ = SDL_CreateWindow("vexa-test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 48, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    // Let the window be mapped: an unmapped window keeps nothing that is drawn.
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
  }
  void TearDown() override {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (std::getenv("DISPLAY") != nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(WindowSurface, PresentShowsTheFrameUprightAndResizesNeedReconfiguring) {
  {
    auto opened = open_window(window_, {"window-device", true});
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    Gpu gpu = std::move(*opened);
    pin_gl_driver();
    gpu.device.set_error_hook([](std::string_view message) { ADD_FAILURE() << "GPU error: " << message; });
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    ASSERT_GT(width, 0);
    gpu.surface.configure({TextureFormat::Rgba8UnormSrgb, std::uint32_t(width), std::uint32_t(height), PresentMode::AutoNoVsync});

    const std::array<std::string_view, 2> pieces = {fullscreen_vertex_piece, halves_piece};
    const ShaderModule module = shaders::module(gpu.device, "halves", pieces);
    const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8UnormSrgb}}};
    const RenderPipeline pipeline = gpu.device.create_render_pipeline(
        {"halves", gpu.device.create_pipeline_layout({"none", {}}), {module, "vs_fullscreen", {}}, {}, std::nullopt,
         FragmentState{module, "fs_halves", targets}});
    for (int frame_number = 0; frame_number < 2; ++frame_number) {
      auto frame = gpu.surface.acquire();
      ASSERT_TRUE(frame.has_value()) << status_name(frame.error());
      CommandEncoder encoder = gpu.device.create_command_encoder();
      const std::array<RenderPassColorAttachment, 1> colors = {
          {{frame->texture.create_view(), LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}}}};
      {
        RenderPass pass = encoder.begin_render_pass({"halves", colors});
        pass.set_pipeline(pipeline);
        pass.draw(3);
      }
      gpu.queue.submit(encoder.finish());
      gpu.surface.present();
    }

    // The window's framebuffer counts rows from the bottom: its row 0 is the picture's last.
    glReadBuffer(GL_BACK);
    std::array<std::uint8_t, 4> bottom{};
    std::array<std::uint8_t, 4> top{};
    glReadPixels(width / 2, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    glReadPixels(width / 2, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);

    SDL_SetWindowSize(window_, 80, 60);
    SDL_PumpEvents();
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (width == 80) {
      auto outdated = gpu.surface.acquire();
      ASSERT_FALSE(outdated.has_value());
      EXPECT_EQ(outdated.error(), SurfaceStatus::Outdated);
      gpu.surface.configure({TextureFormat::Rgba8UnormSrgb, 80, 60, PresentMode::AutoNoVsync});
      EXPECT_TRUE(gpu.surface.acquire().has_value());
    }
  }
}

}  // namespace
}  // namespace vexa_render::test
