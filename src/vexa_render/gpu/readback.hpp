#pragma once
// Blocking read-backs of textures for tests and screenshots: they wait for the
// GPU, so no frame path calls them. Rows come back top to bottom, as drawn.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexa_render/gpu/device.hpp"
#include "vexa_render/gpu/objects.hpp"

namespace vexa_render::gpu {

// One mip level of one layer, tightly packed in the texture's format.
struct TextureImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::vector<std::byte> bytes;
};

TextureImage read_texture(const Device& device, const Texture& texture, std::uint32_t mip_level = 0,
                          std::uint32_t layer = 0);

// Texel (x, y) of an image of 8-bit RGBA (Rgba8Unorm or Rgba8UnormSrgb; raw stored bytes).
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};
Rgba8 rgba8_at(const TextureImage& image, std::uint32_t x, std::uint32_t y);

// Channel c of texel (x, y) of a float image (Rgba16Float, Rg16Float, Rgba32Float, Depth32Float).
float float_at(const TextureImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t channel = 0);

// 8-bit RGBA rows for a picture: 8-bit formats as stored, float colour clamped
// to 0..1, depth as grey.
std::vector<std::uint8_t> to_rgba8(const TextureImage& image);

}  // namespace vexa_render::gpu
