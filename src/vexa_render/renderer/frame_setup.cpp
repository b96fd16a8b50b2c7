/*
 * Computes the CPU-side values of a frame from plain inputs: the internal render size, the camera
 * matrices with optional TAA jitter, the frame uniform, the tonemap and final-pass parameters, and
 * the culling volumes. The functions share no state. The renderer calls internal_size whenever it
 * rebuilds its targets. Each frame it calls frame_matrices first, and fill_frame_uniform then
 * combines those matrices with cascades fitted to the same relative camera. culling fits the
 * cascades again from the camera it is given, so it can run apart from a frame.
 */
#include "vexa_render/renderer/frame_setup.hpp"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "vexa_core/math/saturate.hpp"
#include "vexa_render/frame/temporal.hpp"

namespace vexa_render::renderer {
namespace {

// Halves away from zero, then saturating: NaN and negatives give 0.
std::uint32_t scaled_side(std::uint32_t side, float scale, std::uint32_t max_texture_size) {
  // The side is scaled and rounded before the cast. For example, 1920 at scale 0.75 gives 1440.
  const std::uint32_t rounded = vexa_core::saturating_cast<std::uint32_t>(std::round(static_cast<float>(side) * scale));
  // The lower bound of 1 keeps a zero or NaN scale from producing an empty texture. Raising
  // max_texture_size to at least 1 keeps the upper bound of std::clamp no lower than its lower
  // bound, which std::clamp requires.
  return std::clamp(rounded, 1U, std::max(max_texture_size, 1U));
}

// These are fixed values outside the quality profile. surface_thickness goes into u.ssr.z.
// vignette goes into the tonemap parameters except for raw debug views. caster_margin widens the
// shadow-caster sphere in culling.
constexpr float surface_thickness = 0.12F;
constexpr float vignette = 0.35F;
constexpr float caster_margin = 120.0F;

}  // namespace

glm::uvec2 internal_size(glm::uvec2 window, const profile::Quality& quality, std::uint32_t max_texture_size) {
  const float pixels = static_cast<float>(window.x) * static_cast<float>(window.y);
  // budget is the uniform scale at which width × height × scale² equals max_pixels. For example, a
  // 3840×2160 window (8,294,400 pixels) with max_pixels 2,073,600 gives sqrt(0.25) = 0.5. The max
  // with 1 avoids dividing by zero for a zero-sized window.
  const float budget = std::sqrt(static_cast<float>(quality.max_pixels) / std::max(pixels, 1.0F));
  // A NaN scale leaves the comparison undecided: the scale itself is kept.
  const float scale = budget < quality.render_scale ? budget : quality.render_scale;
  // The smaller of budget and render_scale wins. With render_scale 1 and budget 0.5, the 4K window
  // renders at 1920×1080.
  return {scaled_side(window.x, scale, max_texture_size), scaled_side(window.y, scale, max_texture_size)};
}

FrameMatrices frame_matrices(const frame::Camera& camera, glm::uvec2 size, bool taa, std::uint32_t frame_index) {
  // size comes from internal_size, so both sides are at least 1 and the aspect w / h is finite.
  const float w = static_cast<float>(size.x);
  const float h = static_cast<float>(size.y);
  FrameMatrices m;
  m.view = camera.view();
  m.proj = camera.proj(w / h);
  // unjittered is taken before any jitter is applied. It is the matrix kept as next frame's
  // prev_view_proj and exposed as unjittered_view_proj.
  m.unjittered = m.proj * m.view;
  if (taa) {
    const glm::vec2 jitter = frame::jitter_offset(frame_index);
    glm::mat4 translation(1.0F);
    // The jitter is treated as a pixel offset and converted to NDC, which spans 2 units across w
    // pixels. Jitter 0.5 at w = 1920 gives about 0.00052. Premultiplying by the translation adds
    // offset × w_clip to x_clip, so after the perspective divide every vertex moves by the same
    // NDC amount.
    translation[3] = glm::vec4(2.0F * jitter.x / w, 2.0F * jitter.y / h, 0.0F, 1.0F);
    m.proj = translation * m.proj;
  }
  m.view_proj = m.proj * m.view;
  return m;
}

std::span<const float> active_splits(const profile::Quality& quality) {
  // The span points into quality.shadow_splits. It is valid only while that Quality object lives
  // and is not reallocated.
  return {quality.shadow_splits.data(), std::min<std::size_t>(quality.shadow_cascades, frame::max_cascades)};
}

glm::vec3 sun_colour(glm::vec3 sun_dir) {
  // t rises from 0 at sun height y = 0.08 to 1 at y = 0.55 (0.08 + 0.47), and is clamped outside
  // that range.
  const float t = std::clamp((sun_dir.y - 0.08F) / 0.47F, 0.0F, 1.0F);
  // This is smoothstep: t = 0.5 gives k = 0.5, and the slope is zero at both ends, so the colour
  // does not change abruptly at the limits.
  const float k = t * t * (3.0F - 2.0F * t);
  // The colour is an intensity times a tint. k = 0 gives (5, 2.1, 0.8) and k = 1 gives (9, 8.28,
  // 7.02).
  return glm::mix(5.0F * glm::vec3(1.0F, 0.42F, 0.16F), 9.0F * glm::vec3(1.0F, 0.92F, 0.78F), k);
}

frame::FrameUniform fill_frame_uniform(const FrameState& s, const FrameMatrices& m, const frame::Cascades& cascades,
                                       std::size_t cascade_slots, std::span<const frame::PointLight> lights,
                                       const profile::Quality& quality) {
  frame::FrameUniform u{};
  // Lanes past the copied cascades keep the largest float instead of 0, so no finite depth exceeds
  // them.
  u.cascade_far = glm::vec4(std::numeric_limits<float>::max());
  // Only min(count, cascade_slots) cascades are copied. The renderer passes its number of
  // shadow-map layers as cascade_slots.
  for (std::size_t c = 0; c < std::min(cascades.count, cascade_slots); ++c) {
    const auto lane = static_cast<glm::length_t>(c);
    u.cascade_view_proj[c] = cascades.items[c].view_proj;
    u.cascade_far[lane] = cascades.items[c].far;
    u.cascade_texel[lane] = cascades.items[c].texel;
  }
  // set_lights returns the number of lights actually stored. That number, not lights.size(), goes
  // into params.w.
  const std::size_t light_count = u.set_lights(lights);
  u.view_proj = m.view_proj;
  u.view = m.view;
  u.proj = m.proj;
  // The inverses are computed here once per frame.
  u.inv_view_proj = glm::inverse(m.view_proj);
  u.inv_proj = glm::inverse(m.proj);
  u.inv_view = glm::inverse(m.view);
  u.unjittered_view_proj = m.unjittered;
  // The previous matrix takes points relative to this frame's origin.
  u.prev_view_proj = s.prev_view_proj ? *s.prev_view_proj * glm::translate(glm::mat4(1.0F), s.origin - s.prev_origin)
                                      : m.unjittered;
  // The w component marks camera_pos as a point (1) and sun_dir as a direction (0).
  u.camera_pos = glm::vec4(s.relative_eye, 1.0F);
  u.sun_dir = glm::vec4(s.sun_dir, 0.0F);
  u.sun_color = glm::vec4(sun_colour(s.sun_dir), 0.0F);
  const float w = static_cast<float>(s.size.x);
  const float h = static_cast<float>(s.size.y);
  // The reciprocals are finite because size comes from internal_size, where each side is at least
  // 1.
  u.viewport = glm::vec4(w, h, 1.0F / w, 1.0F / h);
  u.params = glm::vec4(s.time, s.exposure, static_cast<float>(cascades.count), static_cast<float>(light_count));
  u.quality = glm::vec4(static_cast<float>(quality.ssao_samples), quality.ssao_radius, quality.bloom_intensity,
                        static_cast<float>(s.debug_view));
  // Reflections are also switched off on any frame without valid history, for example the first
  // frame after the targets are rebuilt.
  const bool reflections = s.ssr_enabled && quality.ssr_steps != 0 && s.history_valid;
  // The frame index is reduced modulo 64 so that the float stays small and exact. It is 0 whenever
  // TAA is off.
  u.temporal = glm::vec4(s.taa ? static_cast<float>(s.frame_index % 64) : 0.0F, s.history_valid ? 1.0F : 0.0F,
                         s.taa ? 1.0F : 0.0F, reflections ? 1.0F : 0.0F);
  u.ssr = glm::vec4(static_cast<float>(quality.ssr_steps), quality.ssr_distance, surface_thickness,
                    quality.ssr_max_roughness);
  // When not underwater, the fog colour and density are all zero.
  u.underwater = s.underwater.value_or(glm::vec4(0.0F));
  u.origin = glm::vec4(s.origin, 0.0F);
  return u;
}

targets::PostParams tonemap_params(glm::uvec2 size, float exposure, profile::DebugView view, float bloom_intensity,
                                   bool has_bloom, float time) {
  // Raw debug views get exposure 1 and no vignette, so the data passes through unscaled. Bloom
  // still depends only on has_bloom.
  const bool raw = profile::shows_raw_data(view);
  return targets::post_params(
      size, {raw ? 1.0F : exposure, has_bloom ? bloom_intensity : 0.0F, raw ? 0.0F : vignette, time});
}

// The cases are exclusive. With taa true, only y = sharpen is set, even if fxaa is also true.
// Otherwise fxaa sets x = 1. With neither, all four values are zero.
targets::PostParams fxaa_params(glm::uvec2 size, bool taa, bool fxaa, float sharpen) {
  glm::vec4 params(0.0F);
  if (taa) {
    params.y = sharpen;
  } else if (fxaa) {
    params.x = 1.0F;
  }
  return targets::post_params(size, params);
}

Culling culling(const frame::Camera& camera, glm::uvec2 size, glm::vec3 sun_dir, const profile::Quality& quality) {
  // The max with 1 guards the division when the height is 0.
  const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1U));
  // The frustum is built from the unjittered projection of the camera as given, so it stays in
  // that camera's coordinates.
  Culling result{.frustum = frame::Frustum::from_view_proj(camera.proj(aspect) * camera.view())};
  const frame::Cascades cascades =
      frame::compute_cascades(camera, aspect, sun_dir, active_splits(quality), quality.shadow_resolution);
  // The last cascade's sphere reaches farthest. It is widened by caster_margin so that objects
  // just outside it are still kept as shadow casters. Without any cascade, a sphere of
  // caster_margin around the eye is used.
  if (cascades.count > 0) {
    const frame::Cascade& last = cascades.items[cascades.count - 1];
    result.centre = last.center;
    result.radius = last.radius + caster_margin;
  } else {
    result.centre = camera.eye;
    result.radius = caster_margin;
  }
  return result;
}

}  // namespace vexa_render::renderer
