/*
 * Implements device probing, tier choice and the lookup helpers that sit beside the quality
 * presets. detect reads the device's info, features, limits and Rgba16Float support into a
 * profile, then derives its tier through classify. The time-of-day and debug-view helpers index
 * fixed tables by enum value. error_text and no_vsync turn creation errors and the VEXA_VSYNC
 * variable into text and a yes/no.
 */
#include "vexa_render/profile/profile.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace vexa_render::profile {

std::string_view tier_name(Tier tier) { return tier == Tier::Full ? "Full" : "Fallback"; }

Quality preset(Tier tier) { return tier == Tier::Full ? full_quality : fallback_quality; }

std::string to_string(const Quality& q) {
  // Doubled braces are fmt's escape for literal { and }; fields appear in Quality's declaration
  // order.
  return fmt::format(
      "Quality {{ shadow_cascades: {}, shadow_resolution: {}, shadow_splits: [{}, {}, {}, {}], ssao_samples: {}, "
      "ssao_radius: {}, bloom_levels: {}, bloom_intensity: {}, fxaa: {}, taa: {}, sharpen: {}, ssr_steps: {}, "
      "ssr_distance: {}, ssr_max_roughness: {}, env_size: {}, env_samples: {}, max_pixels: {}, render_scale: {} }}",
      q.shadow_cascades, q.shadow_resolution, q.shadow_splits[0], q.shadow_splits[1], q.shadow_splits[2],
      q.shadow_splits[3], q.ssao_samples, q.ssao_radius, q.bloom_levels, q.bloom_intensity, q.fxaa, q.taa, q.sharpen,
      q.ssr_steps, q.ssr_distance, q.ssr_max_roughness, q.env_size, q.env_samples, q.max_pixels, q.render_scale);
}

Tier classify(gpu::Backend backend, bool compute) {
  // Backend has Gl as its only value, so this returns Fallback for every input.
  return backend == gpu::Backend::Gl || !compute ? Tier::Fallback : Tier::Full;
}

DeviceProfile DeviceProfile::detect(const gpu::Device& device) {
  const gpu::FormatFeatures rgba16 = device.format_features(gpu::TextureFormat::Rgba16Float);
  DeviceProfile profile{.name = device.info().name,
                        .backend = device.info().backend,
                        .compute = device.features().compute_shaders,
                        .timestamps = device.features().timestamp_query,
                        .float_targets = rgba16.render_attachment && rgba16.filterable,
                        .max_texture_size = device.limits().max_texture_dimension_2d};
  // The tier is set after construction because classify reads the backend and compute fields just
  // filled in.
  profile.tier = classify(profile.backend, profile.compute);
  return profile;
}

namespace {

struct TimeOfDayRow {
  std::string_view name;
  float exposure;
  float sun_height;
};

// Indexed by the TimeOfDay value, so rows must stay in enum order: Day 0, GoldenHour 1, Dusk 2.
constexpr std::array<TimeOfDayRow, 3> time_of_day_table{{
    {"Day", 0.7F, 0.95F},
    {"GoldenHour", 1.0F, 0.24F},
    {"Dusk", 1.5F, 0.13F},
}};

// Indexed by the DebugView value, so names must stay in the enum's order 0 to 5.
constexpr std::array<std::string_view, 6> debug_view_names{"Final",    "AmbientOcclusion", "Normals",
                                                           "BakedSky", "Reflections",      "Velocity"};

}  // namespace

std::string_view time_of_day_name(TimeOfDay time) { return time_of_day_table[static_cast<std::size_t>(time)].name; }
float exposure(TimeOfDay time) { return time_of_day_table[static_cast<std::size_t>(time)].exposure; }
glm::vec3 sun_direction(TimeOfDay time) {
  // For Day, (0.62, 0.95, -0.48) has length about 1.232 and normalizes to about (0.503, 0.771,
  // -0.390).
  return glm::normalize(glm::vec3(0.62F, time_of_day_table[static_cast<std::size_t>(time)].sun_height, -0.48F));
}

std::string_view debug_view_name(DebugView view) { return debug_view_names[static_cast<std::size_t>(view)]; }

bool shows_raw_data(DebugView view) {
  // Final and BakedSky are the two views left out.
  return view == DebugView::AmbientOcclusion || view == DebugView::Normals || view == DebugView::Reflections ||
         view == DebugView::Velocity;
}

std::string error_text(const RenderError& error) {
  switch (error.kind) {
    case RenderError::Kind::Surface: return fmt::format("не удалось создать поверхность: {}", error.message);
    case RenderError::Kind::Adapter: return fmt::format("подходящий GPU не найден: {}", error.message);
    case RenderError::Kind::Device: return fmt::format("не удалось получить устройство: {}", error.message);
    case RenderError::Kind::UnsupportedSurface: return "поверхность не поддерживается этим адаптером";
  }
  // Reached only when kind holds a value outside the four enumerators; the result is then an empty
  // string.
  return {};
}

// Only the exact text "0" counts; "00", "1" or " 0" give false.
bool no_vsync(const char* value) { return value != nullptr && std::string_view(value) == "0"; }

bool no_vsync() { return no_vsync(std::getenv("VEXA_VSYNC")); }

}  // namespace vexa_render::profile
