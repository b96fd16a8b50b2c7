#pragma once
// A headless GPU for tests: a debug GL 4.5 context on Mesa's software
// rasteriser whose device errors (GL errors, shader compile and link failures,
// the layer's own checks) fail the running test, and a way to leave pictures of
// what a test drew in the build folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_render/gpu/png.hpp"
#include "vexa_render/gpu/readback.hpp"
#include "vexa_render/gpu/surface.hpp"

namespace vexa_render::test {

// A full-screen triangle written independently of the renderer's common
// library, handing uv (0, 0 top-left) to a fragment entry at location 0; a
// test module is this piece followed by its own fragment piece.
constexpr std::string_view fullscreen_vertex_piece = R"(
#ifdef VEXA_VERTEX
layout(location = 0) out vec2 v_uv;
void vs_fullscreen() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
  v_uv = vec2(p.x, 1.0 - p.y);
}
#endif
)";

// Reads a texture of `device` back and leaves it as <name>.png in the build folder.
inline gpu::TextureImage read_and_save_picture(const gpu::Device& device, const gpu::Texture& texture,
                                               std::string_view name, std::uint32_t layer = 0) {
  gpu::TextureImage image = gpu::read_texture(device, texture, 0, layer);
  const auto path = std::filesystem::path(VEXA_TEST_PICTURES) / (std::string(name) + ".png");
  const auto written = gpu::write_png(path, image.width, image.height, gpu::to_rgba8(image));
  EXPECT_TRUE(written.has_value()) << written.error();
  return image;
}

class HeadlessGpu : public ::testing::Test {
 protected:
  static constexpr std::uint32_t width = 64;
  static constexpr std::uint32_t height = 48;

  void SetUp() override {
    auto opened = gpu::open_headless(width, height, {"test-device", true});
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    gpu_ = std::move(*opened);
    device().set_error_hook([this](std::string_view message) {
      if (expecting_errors_) {
        errors_.emplace_back(message);
      } else {
        ADD_FAILURE() << "GPU error: " << message;
      }
    });
  }

  const gpu::Device& device() const { return gpu_.device; }
  const gpu::Queue& queue() const { return gpu_.queue; }
  gpu::Surface& surface() { return gpu_.surface; }

  // Device errors from here on are collected instead of failing the test.
  void expect_errors() { expecting_errors_ = true; }
  const std::vector<std::string>& errors() const { return errors_; }

  // Reads a texture back and leaves it as <name>.png in the build folder.
  gpu::TextureImage read_and_save(const gpu::Texture& texture, std::string_view name, std::uint32_t layer = 0) {
    return read_and_save_picture(device(), texture, name, layer);
  }

 private:
  gpu::Gpu gpu_;
  bool expecting_errors_ = false;
  std::vector<std::string> errors_;
};

}  // namespace vexa_render::test
