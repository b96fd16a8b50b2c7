/*
 * Writes a tightly packed 8-bit RGBA buffer as a PNG file through libpng's simplified API,
 * returning an error text on a size mismatch or a write failure.
 */
#include "vexa_render/gpu/png.hpp"

#include <png.h>

#include <fmt/format.h>

namespace vexa_render::gpu {

std::expected<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height, std::span<const std::uint8_t> rgba) {
  // The product is taken in size_t so large sizes do not wrap in 32 bits; for example, 2x3 needs
  // 24 bytes.
  if (rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(fmt::format("{} bytes are no {}x{} RGBA picture", rgba.size(), width, height));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // The message is copied before png_image_free releases the image.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(fmt::format("{}: {}", path.string(), message));
  }
  return {};
}

}  // namespace vexa_render::gpu
