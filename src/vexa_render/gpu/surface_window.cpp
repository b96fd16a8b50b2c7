// The window surface: a GL 4.5 core context on an SDL window. Frames are drawn
// into the surface texture and blitted to the window, flipped, at present.

#include <SDL.h>
#include <epoxy/gl.h>

#include <fmt/format.h>

#include "vexa_render/gpu/surface_state.hpp"

namespace vexa_render::gpu {
namespace {

// Owns the SDL GL context. is_current compares SDL's current context with this one, make_current
// binds it to the stored window, and the destructor deletes it.
struct SdlContext final : detail::Context {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  bool is_current() const override { return SDL_GL_GetCurrentContext() == context; }
  void make_current() const override { SDL_GL_MakeCurrent(window, context); }
  ~SdlContext() override { SDL_GL_DeleteContext(context); }
};

// Presents by copying the surface texture through read_framebuffer into the window's default
// framebuffer 0, then swapping.
struct WindowSurface final : detail::SurfaceState {
  SDL_Window* window = nullptr;
  // Stays 0 until the first on_configure creates it; later configures reuse it.
  GLuint read_framebuffer = 0;

  // GL names belong to a context, so the device context is made current before the delete;
  // glDeleteFramebuffers ignores the name 0 of a never-configured surface.
  ~WindowSurface() override {
    device->ensure_current();
    glDeleteFramebuffers(1, &read_framebuffer);
  }

  SurfaceStatus status() const override {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    // A zero-sized drawable, as with a minimized window, counts as Occluded; a drawable of
    // 1920×1080 against a configured 1280×720 gives Outdated.
    if (width <= 0 || height <= 0) return SurfaceStatus::Occluded;
    const bool same_size = static_cast<std::uint32_t>(width) == configuration.width &&
                           static_cast<std::uint32_t>(height) == configuration.height;
    return same_size ? SurfaceStatus::Success : SurfaceStatus::Outdated;
  }

  void on_configure() override {
    device->ensure_current();
    // AutoVsync and Fifo set swap interval 1; AutoNoVsync and Immediate set 0.
    const bool vsync =
        configuration.present_mode == PresentMode::AutoVsync || configuration.present_mode == PresentMode::Fifo;
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    if (read_framebuffer == 0) glCreateFramebuffers(1, &read_framebuffer);
    // Runs on each configure, so the texture current at that moment, mip 0, becomes the blit
    // source.
    glNamedFramebufferTexture(read_framebuffer, GL_COLOR_ATTACHMENT0, texture.gl_name(), 0);
  }

  void present_texture() override {
    const auto width = static_cast<GLint>(configuration.width);
    const auto height = static_cast<GLint>(configuration.height);
    // The texture's rows run top to bottom, the window's bottom to top: this
    // blit is the one flip. sRGB stays off so the encoded bytes copy as they are.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Scissor and colour mask may still hold a pass's settings; both are reset so the blit covers
    // the whole window in every channel.
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The destination y range runs from height down to 0: with height 720, source row 0 lands on
    // window row 719.
    glBlitNamedFramebuffer(read_framebuffer, 0, 0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    SDL_GL_SwapWindow(window);
  }
};

}  // namespace

// These attributes only affect contexts created afterwards, so open_window calls this before
// SDL_GL_CreateContext.
void prepare_window_attributes(bool debug) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Frames are drawn offscreen; the window needs colour only.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// The window must have been created with SDL_WINDOW_OPENGL. Failures map to stages: a bad window
// to Surface, no 4.5 core context to Adapter, device setup to Device.
std::expected<Gpu, OpenError> open_window(SDL_Window* window, const OpenOptions& options) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
    return std::unexpected(OpenError{OpenStage::Surface, "the window was not made for OpenGL"});
  }
  prepare_window_attributes(options.debug);
  auto context = std::make_unique<SdlContext>();
  context->window = window;
  context->context = SDL_GL_CreateContext(window);
  if (context->context == nullptr) {
    return std::unexpected(OpenError{OpenStage::Adapter, fmt::format("no OpenGL 4.5 core context: {}", SDL_GetError())});
  }
  // The context's ownership moves into the device state.
  auto device = detail::create_device_state(std::move(context), options.device_label, options.debug);
  if (!device) return std::unexpected(OpenError{OpenStage::Device, device.error()});
  // The surface is left unconfigured here, so read_framebuffer stays 0 until on_configure.
  auto surface = std::make_shared<WindowSurface>();
  surface->device = *device;
  surface->window = window;
  // Surface, device and queue all refer to the same device state.
  return Gpu{Surface(std::move(surface)), Device(*device), Queue(*device)};
}

}  // namespace vexa_render::gpu
