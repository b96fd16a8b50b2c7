#pragma once
// The painter takes sRGB colours and records linear, premultiplied ones; the
// sRGB surface encodes them back on write.

#include <algorithm>
#include <cmath>
#include <glm/vec4.hpp>

namespace vexa_render::ui {

inline float srgb_to_linear(float channel) {
  const float c = std::clamp(channel, 0.0F, 1.0F);
  return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

// Linear rgb multiplied by alpha, then alpha, with alpha clamped to 0..1.
inline glm::vec4 premultiplied_linear(glm::vec4 srgb) {
  const float alpha = std::clamp(srgb.a, 0.0F, 1.0F);
  return {srgb_to_linear(srgb.r) * alpha, srgb_to_linear(srgb.g) * alpha, srgb_to_linear(srgb.b) * alpha, alpha};
}

}  // namespace vexa_render::ui
