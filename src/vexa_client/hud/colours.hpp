#pragma once
// Colours of the head-up display. The painter takes sRGB RGBA; game colours
// are linear and pass through to_srgb first.

#include <glm/vec4.hpp>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec.hpp"

namespace vexa_client::hud {

inline constexpr glm::vec4 panel_colour{0.04F, 0.05F, 0.07F, 0.55F};
inline constexpr glm::vec4 button_colour{0.1F, 0.12F, 0.16F, 0.78F};
inline constexpr glm::vec4 gold{1.0F, 0.86F, 0.35F, 1.0F};
inline constexpr glm::vec4 dark_text{0.1F, 0.1F, 0.12F, 1.0F};
inline constexpr glm::vec4 white{1.0F, 1.0F, 1.0F, 1.0F};
inline constexpr glm::vec4 soft_text{0.82F, 0.85F, 0.9F, 1.0F};
inline constexpr glm::vec4 bar_back{0.0F, 0.0F, 0.0F, 0.45F};

// Linear to sRGB per channel, each first clamped to 0..1.
vexa_core::Rgb to_srgb(vexa_core::Rgb linear);
// A colour lifted towards white, so that dark team colours stay readable.
vexa_core::Rgb brighten(vexa_core::Rgb colour);

inline glm::vec4 with_alpha(vexa_core::Rgb colour, float alpha) { return {vexa_core::to_glm(colour), alpha}; }
inline glm::vec4 with_alpha(glm::vec4 colour, float alpha) { return {colour.r, colour.g, colour.b, alpha}; }

}  // namespace vexa_client::hud
