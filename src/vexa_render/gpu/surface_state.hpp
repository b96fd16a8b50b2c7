#pragma once
// The two kinds of surface behind gpu::Surface (layer-internal).

#include <memory>

#include "vexa_render/gpu/gl_state.hpp"
#include "vexa_render/gpu/surface.hpp"

namespace vexa_render::gpu::detail {

struct SurfaceState {
  std::shared_ptr<DeviceState> device;
  SurfaceConfiguration configuration;
  bool configured = false;
  Texture texture;    // drawn into this frame
  Texture presented;  // the last presented frame

  virtual ~SurfaceState() = default;
  // Success, or why there is no texture to draw into now.
  virtual SurfaceStatus status() const { return SurfaceStatus::Success; }
  virtual void on_configure() {}
  virtual void present_texture() {}
};

// The offscreen texture every surface draws into.
Texture create_surface_texture(const Device& device, const SurfaceConfiguration& configuration);

}  // namespace vexa_render::gpu::detail
