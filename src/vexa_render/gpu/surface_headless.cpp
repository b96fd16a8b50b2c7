// The headless surface: an EGL context without any window or display server
// (Mesa's surfaceless platform). Frames stay in the surface texture.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <fmt/format.h>

#include "vexa_render/gpu/surface_state.hpp"

namespace vexa_render::gpu {
namespace {

// A context with no draw surface. make_current binds EGL_NO_SURFACE for both draw and read, so
// every frame goes into textures.
struct EglContext final : detail::Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  bool is_current() const override { return eglGetCurrentContext() == context; }
  void make_current() const override { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }
  ~EglContext() override {
    // Unbinds the context only if it is current on this thread, then destroys it.
    if (is_current()) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    // The display is shared by every context of the process and stays initialised.
  }
};

struct HeadlessSurface final : detail::SurfaceState {
  // Presenting only flushes, and the frame stays in the surface texture for read-back.
  void present_texture() override { glFlush(); }
};

// Splits the space-separated list and matches whole tokens, so a name that only prefixes a longer
// extension does not match. A null list has no extensions.
bool has_extension(const char* list, std::string_view name) {
  if (list == nullptr) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

std::expected<Gpu, OpenError> open_headless(std::uint32_t width, std::uint32_t height, const OpenOptions& options) {
  // Querying with EGL_NO_DISPLAY returns the client extensions, which name the available
  // platforms.
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client_extensions, "EGL_MESA_platform_surfaceless") ||
      !has_extension(client_extensions, "EGL_EXT_platform_base")) {
    return std::unexpected(OpenError{OpenStage::Surface, "EGL has no surfaceless platform (Mesa) here"});
  }
  // eglGetPlatformDisplayEXT comes from EGL_EXT_platform_base, which was checked above along with
  // the surfaceless platform.
  const EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    return std::unexpected(OpenError{OpenStage::Surface, fmt::format("EGL display: error 0x{:x}", eglGetError())});
  }
  // Desktop OpenGL must be bound before eglCreateContext, since the context is created for the
  // bound API.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    return std::unexpected(OpenError{OpenStage::Adapter, "EGL offers no desktop OpenGL"});
  }
  // Requests a 4.5 core profile, with the debug flag taken from the options.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_DEBUG,
                               options.debug ? EGL_TRUE : EGL_FALSE,
                               EGL_NONE};
  auto context = std::make_unique<EglContext>();
  context->display = display;
  // No config is passed, because no surface will ever be attached to this context.
  context->context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context->context == EGL_NO_CONTEXT) {
    return std::unexpected(
        OpenError{OpenStage::Adapter, fmt::format("no OpenGL 4.5 core context: EGL error 0x{:x}", eglGetError())});
  }
  // The device state takes ownership of the context.
  auto device = detail::create_device_state(std::move(context), options.device_label, options.debug);
  if (!device) return std::unexpected(OpenError{OpenStage::Device, device.error()});

  auto surface = std::make_shared<HeadlessSurface>();
  surface->device = *device;
  Gpu gpu{Surface(std::move(surface)), Device(*device), Queue(*device)};
  // The headless surface is configured right away to the requested size. Zero sizes become 1.
  gpu.surface.configure({TextureFormat::Rgba8UnormSrgb, width, height, PresentMode::Fifo, AlphaMode::Opaque});
  return gpu;
}

}  // namespace vexa_render::gpu
