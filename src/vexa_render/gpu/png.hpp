#pragma once
// Writes 8-bit RGBA pictures as PNG files (libpng), rows top to bottom.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace vexa_render::gpu {

std::expected<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace vexa_render::gpu
