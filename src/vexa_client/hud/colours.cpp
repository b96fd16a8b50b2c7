/*
 * Converts linear game colours to sRGB one channel at a time, and lifts colours towards white for
 * the HUD painter.
 */
#include "vexa_client/hud/colours.hpp"

#include <algorithm>
#include <cmath>

namespace vexa_client::hud {
namespace {

float channel_to_srgb(float c) {
  c = std::clamp(c, 0.0F, 1.0F);
  // The standard sRGB curve: a straight segment near black, a 1/2.4 power above it.
  return c <= 0.0031308F ? c * 12.92F : 1.055F * std::pow(c, 1.0F / 2.4F) - 0.055F;
}

}  // namespace

vexa_core::Rgb to_srgb(vexa_core::Rgb linear) {
  return {channel_to_srgb(linear.x), channel_to_srgb(linear.y), channel_to_srgb(linear.z)};
}

vexa_core::Rgb brighten(vexa_core::Rgb colour) {
  // Maps each channel from 0..1 onto 0.45..1, e.g. 0 becomes 0.45 and 1 stays 1.
  return {colour.x * 0.55F + 0.45F, colour.y * 0.55F + 0.45F, colour.z * 0.55F + 0.45F};
}

}  // namespace vexa_client::hud
