/*
 * Copies one mip level and layer of a texture into CPU memory, then decodes single texels or whole
 * images. read_texture fills a TextureImage with bytes in the texture's own format. rgba8_at and
 * float_at index into those bytes, and to_rgba8 combines them to build picture rows that write_png
 * can take.
 */
#include "vexa_render/gpu/readback.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "vexa_render/gpu/gl_state.hpp"

namespace vexa_render::gpu {
namespace {

// Decodes an IEEE half. Subnormals are mantissa·2^-24, and normal values are
// (1024+mantissa)·2^(exponent-25). For example, 0x3C00 has exponent 15 and mantissa 0, giving
// 1024·2^-10 = 1.0. Exponent 31 means infinity or NaN.
float half_to_float(std::uint16_t half) {
  const std::uint32_t sign = (half >> 15) & 1U;
  const std::uint32_t exponent = (half >> 10) & 0x1FU;
  const std::uint32_t mantissa = half & 0x3FFU;
  float magnitude = 0.0F;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    magnitude = mantissa == 0 ? INFINITY : NAN;
  } else {
    magnitude = std::ldexp(static_cast<float>(mantissa | 0x400U), static_cast<int>(exponent) - 25);
  }
  return sign != 0 ? -magnitude : magnitude;
}

// The default of 4 covers the RGBA formats.
std::uint32_t channels(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rg16Float: return 2;
    case TextureFormat::Depth32Float: return 1;
    default: return 4;
  }
}

}  // namespace

TextureImage read_texture(const Device& device, const Texture& texture, std::uint32_t mip_level, std::uint32_t layer) {
  device.state()->ensure_current();
  TextureImage image;
  // Each mip level halves the size, but never below 1; for example, width 5 at level 2 gives 1.
  image.width = std::max(texture.size().width >> mip_level, 1U);
  image.height = std::max(texture.size().height >> mip_level, 1U);
  image.format = texture.format();
  image.bytes.resize(std::size_t{image.width} * image.height * texel_size(image.format));
  const detail::GlFormat format = detail::gl_format(image.format);
  // Reads a single layer (depth 1). The buffer size is passed so GL writes no more than was
  // allocated.
  glGetTextureSubImage(texture.gl_name(), static_cast<GLint>(mip_level), 0, 0, static_cast<GLint>(layer),
                       static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 1, format.pixel_format,
                       format.pixel_type, static_cast<GLsizei>(image.bytes.size()), image.bytes.data());
  return image;
}

Rgba8 rgba8_at(const TextureImage& image, std::uint32_t x, std::uint32_t y) {
  // This assumes 4 bytes per texel. at() throws for coordinates outside the bytes.
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  const auto byte = [&](std::size_t i) { return std::to_integer<std::uint8_t>(image.bytes.at(at + i)); };
  return {byte(0), byte(1), byte(2), byte(3)};
}

float float_at(const TextureImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t channel) {
  const std::size_t texel = std::size_t{y} * image.width + x;
  const std::uint32_t count = channels(image.format);
  // Half formats take 2 bytes per channel; every other format is read as 4-byte floats.
  if (image.format == TextureFormat::Rg16Float || image.format == TextureFormat::Rgba16Float) {
    std::uint16_t half = 0;
    std::memcpy(&half, image.bytes.data() + (texel * count + channel) * 2, 2);
    return half_to_float(half);
  }
  float value = 0.0F;
  std::memcpy(&value, image.bytes.data() + (texel * count + channel) * 4, 4);
  return value;
}

std::vector<std::uint8_t> to_rgba8(const TextureImage& image) {
  // Every byte starts at 255, so alpha stays opaque for formats without an alpha channel.
  std::vector<std::uint8_t> rgba(std::size_t{image.width} * image.height * 4, 255);
  // Clamps to 0..1 and then rounds; for example, 0.5 maps to lround(127.5), which is 128.
  const auto unit = [](float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255.0F));
  };
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t* out = rgba.data() + (std::size_t{y} * image.width + x) * 4;
      switch (image.format) {
        case TextureFormat::Rgba8Unorm:
        case TextureFormat::Rgba8UnormSrgb: {
          const Rgba8 texel = rgba8_at(image, x, y);
          out[0] = texel.r, out[1] = texel.g, out[2] = texel.b, out[3] = texel.a;
          break;
        }
        case TextureFormat::R8Unorm: {
          const auto value = std::to_integer<std::uint8_t>(image.bytes[std::size_t{y} * image.width + x]);
          out[0] = out[1] = out[2] = value;
          break;
        }
        case TextureFormat::Depth32Float: out[0] = out[1] = out[2] = unit(float_at(image, x, y)); break;
        default:
          // Writes only the format's channels; for Rg16Float, blue and alpha stay 255.
          for (std::uint32_t c = 0; c < channels(image.format); ++c) out[c] = unit(float_at(image, x, y, c));
          break;
      }
    }
  }
  return rgba;
}

}  // namespace vexa_render::gpu
