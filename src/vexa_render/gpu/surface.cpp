/*
 * Implements Surface on top of a SurfaceState whose kind supplies the status, configure and
 * present hooks. configure clamps the size, replaces an unsupported format, builds a fresh
 * offscreen texture through Device::create_texture and then runs the kind's on_configure hook.
 * acquire gives Outdated until configure has run, then defers to the kind's status and hands out
 * the current surface texture. present makes the context current, lets the kind present the
 * texture and records it as the last presented frame.
 */
#include "vexa_render/gpu/surface.hpp"

#include <algorithm>

#include "vexa_render/gpu/surface_state.hpp"

namespace vexa_render::gpu {
namespace detail {

// Zero sizes are raised to 1. The texture has one layer, its two count fields are 1, and its usage
// allows rendering, sampling and copying in both directions.
Texture create_surface_texture(const Device& device, const SurfaceConfiguration& configuration) {
  return device.create_texture({"surface",
                                {std::max(configuration.width, 1U), std::max(configuration.height, 1U), 1},
                                1,
                                1,
                                configuration.format,
                                TextureUsage::RenderAttachment | TextureUsage::TextureBinding | TextureUsage::CopySrc |
                                    TextureUsage::CopyDst});
}

}  // namespace detail

// A value outside the enumerators prints as "Unknown".
std::string_view status_name(SurfaceStatus status) {
  switch (status) {
    case SurfaceStatus::Success: return "Success";
    case SurfaceStatus::Suboptimal: return "Suboptimal";
    case SurfaceStatus::Timeout: return "Timeout";
    case SurfaceStatus::Outdated: return "Outdated";
    case SurfaceStatus::Lost: return "Lost";
    case SurfaceStatus::Occluded: return "Occluded";
  }
  return "Unknown";
}

SurfaceCapabilities Surface::capabilities() const {
  return SurfaceCapabilities{{TextureFormat::Rgba8UnormSrgb, TextureFormat::Rgba8Unorm},
                             {PresentMode::Fifo, PresentMode::Immediate, PresentMode::AutoVsync, PresentMode::AutoNoVsync},
                             {AlphaMode::Opaque}};
}

void Surface::configure(const SurfaceConfiguration& configuration) {
  detail::SurfaceState& surface = *state_;
  surface.configuration = configuration;
  surface.configuration.width = std::max(configuration.width, 1U);
  surface.configuration.height = std::max(configuration.height, 1U);
  // An unsupported format is reported and replaced by Rgba8UnormSrgb, so a texture still gets
  // created.
  if (configuration.format != TextureFormat::Rgba8UnormSrgb && configuration.format != TextureFormat::Rgba8Unorm) {
    surface.device->report_error("surface format must be Rgba8UnormSrgb or Rgba8Unorm");
    surface.configuration.format = TextureFormat::Rgba8UnormSrgb;
  }
  // Each configure builds a new texture and replaces the one acquire hands out.
  surface.texture = detail::create_surface_texture(Device(surface.device), surface.configuration);
  surface.configured = true;
  surface.on_configure();
}

const SurfaceConfiguration& Surface::configuration() const { return state_->configuration; }

std::expected<SurfaceTexture, SurfaceStatus> Surface::acquire() {
  detail::SurfaceState& surface = *state_;
  // Before the first configure there is no texture, so the caller is told to configure.
  if (!surface.configured) return std::unexpected(SurfaceStatus::Outdated);
  const SurfaceStatus status = surface.status();
  if (status != SurfaceStatus::Success) return std::unexpected(status);
  return SurfaceTexture{surface.texture, SurfaceStatus::Success};
}

void Surface::present() {
  detail::SurfaceState& surface = *state_;
  // Presenting an unconfigured surface does nothing.
  if (!surface.configured) return;
  surface.device->ensure_current();
  surface.present_texture();
  surface.presented = surface.texture;
}

const Texture& Surface::presented() const { return state_->presented; }

}  // namespace vexa_render::gpu
