#pragma once
// Surfaces: where frames are presented. Opening a surface makes the GL context,
// and with it the adapter, device and queue.
//
// Every surface renders into an offscreen "surface texture" (rows top to
// bottom like every texture here). A window surface presents by blitting it to
// the window's framebuffer, upside down because GL's window rows run bottom to
// top; that blit is the only flip in the layer. A headless surface (EGL
// surfaceless on Mesa, no display server) presents by keeping the texture,
// which tests read back.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"
#include "vexa_render/gpu/types.hpp"

struct SDL_Window;

namespace vexa_render::gpu {

namespace detail {
struct SurfaceState;
}

// Which step of opening failed, so the renderer can name it.
enum class OpenStage : std::uint8_t { Surface, Adapter, Device };

struct OpenError {
  OpenStage stage = OpenStage::Surface;
  std::string message;
};

struct OpenOptions {
  std::string_view device_label = "vexa-device";
  // A GL debug context: more checks and messages, some speed lost.
  bool debug = false;
};

enum class AlphaMode : std::uint8_t { Opaque };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;  // preferred first
  std::vector<PresentMode> present_modes;
  std::vector<AlphaMode> alpha_modes;
};

struct SurfaceConfiguration {
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::AutoVsync;
  AlphaMode alpha_mode = AlphaMode::Opaque;
};

enum class SurfaceStatus : std::uint8_t { Success, Suboptimal, Timeout, Outdated, Lost, Occluded };

// The status's name as the layer prints it ("Outdated").
std::string_view status_name(SurfaceStatus status);

struct SurfaceTexture {
  Texture texture;
  SurfaceStatus status = SurfaceStatus::Success;
};

class Surface {
 public:
  Surface() = default;
  explicit Surface(std::shared_ptr<detail::SurfaceState> state) : state_(std::move(state)) {}
  explicit operator bool() const { return state_ != nullptr; }

  SurfaceCapabilities capabilities() const;
  // (Re)creates the surface texture; a zero size is raised to 1.
  void configure(const SurfaceConfiguration& configuration);
  const SurfaceConfiguration& configuration() const;
  // The texture to draw this frame into. A window whose drawable size no longer
  // matches the configuration gives Outdated and no texture.
  std::expected<SurfaceTexture, SurfaceStatus> acquire();
  void present();
  // The texture of the last presented frame (headless read-back).
  const Texture& presented() const;

  const std::shared_ptr<detail::SurfaceState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::SurfaceState> state_;
};

struct Gpu {
  Surface surface;
  Device device;
  Queue queue;
};

// A headless context (EGL surfaceless on Mesa) with its surface configured to
// width × height.
std::expected<Gpu, OpenError> open_headless(std::uint32_t width, std::uint32_t height, const OpenOptions& options = {});

// Sets the SDL GL attributes a window for open_window needs (GL 4.5 core);
// call before SDL_CreateWindow.
void prepare_window_attributes(bool debug = false);

// A GL 4.5 core context on an SDL window made with SDL_WINDOW_OPENGL. The
// surface is left unconfigured.
std::expected<Gpu, OpenError> open_window(SDL_Window* window, const OpenOptions& options = {});

}  // namespace vexa_render::gpu
