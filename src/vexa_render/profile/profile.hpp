#pragma once
// What the renderer knows about its GPU and the settings it picks from that:
// the device profile, its tier, the two quality presets, and the small
// enumerations the rest of the renderer shares (time of day, debug view,
// creation errors).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "vexa_render/gpu/device.hpp"

namespace vexa_render::profile {

enum class Tier : std::uint8_t { Full = 0, Fallback = 1 };
std::string_view tier_name(Tier tier);  // "Full", "Fallback"

// The quality settings; one preset per tier. Fields in the order the shell logs them.
struct Quality {
  std::size_t shadow_cascades = 3;
  std::uint32_t shadow_resolution = 1024;
  std::array<float, 4> shadow_splits{8.0F, 24.0F, 90.0F, 90.0F};
  std::uint32_t ssao_samples = 8;
  float ssao_radius = 0.7F;
  std::size_t bloom_levels = 5;
  float bloom_intensity = 0.08F;
  bool fxaa = true;
  bool taa = true;
  float sharpen = 0.18F;
  std::uint32_t ssr_steps = 28;
  float ssr_distance = 14.0F;
  float ssr_max_roughness = 0.6F;
  std::uint32_t env_size = 64;
  std::uint32_t env_samples = 48;
  std::uint32_t max_pixels = 1'300'000;
  float render_scale = 1.0F;

  bool operator==(const Quality&) const = default;
};

inline constexpr Quality full_quality{.shadow_cascades = 4,
                                      .shadow_resolution = 2048,
                                      .shadow_splits = {8.0F, 24.0F, 80.0F, 600.0F},
                                      .ssao_samples = 16,
                                      .ssao_radius = 0.7F,
                                      .bloom_levels = 6,
                                      .bloom_intensity = 0.08F,
                                      .fxaa = true,
                                      .taa = true,
                                      .sharpen = 0.18F,
                                      .ssr_steps = 56,
                                      .ssr_distance = 18.0F,
                                      .ssr_max_roughness = 0.6F,
                                      .env_size = 128,
                                      .env_samples = 96,
                                      .max_pixels = 12'441'600,  // 1.5 × 3840 × 2160
                                      .render_scale = 1.0F};

// With three cascades the fourth split is never used: the third ends at 90 m.
inline constexpr Quality fallback_quality{};

Quality preset(Tier tier);

// The quality's fields in order, as "Quality { shadow_cascades: 3, ... }".
std::string to_string(const Quality& quality);

struct DeviceProfile {
  std::string name;
  gpu::Backend backend = gpu::Backend::Gl;
  Tier tier = Tier::Fallback;
  bool compute = false;
  bool timestamps = false;
  bool float_targets = false;  // Rgba16Float renderable and filterable
  std::uint32_t max_texture_size = 0;

  static DeviceProfile detect(const gpu::Device& device);
};

// Fallback on OpenGL or without compute shaders, else Full.
Tier classify(gpu::Backend backend, bool compute);

enum class TimeOfDay : std::uint8_t { Day = 0, GoldenHour = 1, Dusk = 2 };
inline constexpr std::array all_times_of_day{TimeOfDay::Day, TimeOfDay::GoldenHour, TimeOfDay::Dusk};
std::string_view time_of_day_name(TimeOfDay time);
float exposure(TimeOfDay time);
// Towards the sun: normalize(0.62, y, -0.48) with the time's sun height y.
glm::vec3 sun_direction(TimeOfDay time);

enum class DebugView : std::uint8_t {
  Final = 0,
  AmbientOcclusion = 1,
  Normals = 2,
  BakedSky = 3,
  Reflections = 4,
  Velocity = 5,
};
inline constexpr std::array all_debug_views{DebugView::Final,     DebugView::AmbientOcclusion, DebugView::Normals,
                                            DebugView::BakedSky,  DebugView::Reflections,      DebugView::Velocity};
std::string_view debug_view_name(DebugView view);
// The views that show raw data: tone mapping runs with exposure 1 and no vignette.
bool shows_raw_data(DebugView view);

struct RenderError {
  enum class Kind : std::uint8_t { Surface, Adapter, Device, UnsupportedSurface };
  Kind kind = Kind::Surface;
  std::string message;  // the GPU layer's own text, where there is one
};
// The user-visible text of the error.
std::string error_text(const RenderError& error);

// True exactly when the value is the one-character text "0" (absent: false).
bool no_vsync(const char* value);
// The rule applied to VEXA_VSYNC.
bool no_vsync();

}  // namespace vexa_render::profile
