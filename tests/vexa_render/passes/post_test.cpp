// The post passes on the GPU with uniform inputs, judged against the values
// the tone curve and the encodings must give: AgX of black, mid grey, white
// and a very bright grey; the vignette darkening corners; FXAA leaving a flat
// image alone and handing the surface linear colour; the first bloom
// downsample's threshold and a flat level's downsample keeping its colour.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/pipelines.hpp"
#include "vexa_render/targets/layouts.hpp"
#include "vexa_render/targets/post_chain.hpp"

namespace vexa_render::test {
namespace {

using gpu::TextureFormat;

// The fixture keeps one set of layouts, default-format pipelines and a trilinear sampler per test.
// Each helper submits its own encoder right away, so a texture that one helper fills is already
// queued when the next helper draws from it.
class PostPasses : public HeadlessGpu {
 protected:
  void SetUp() override {
    HeadlessGpu::SetUp();
    layouts_ = targets::Layouts::create(device());
    // The empty `{}` asks for the default format set; the FXAA test below relies on it drawing
    // into an Rgba8UnormSrgb surface.
    pipelines_ = renderer::Pipelines::create(device(), layouts_, {});
    linear_ = device().create_sampler({.label = "linear-sampler",
                                       .mag_filter = gpu::FilterMode::Linear,
                                       .min_filter = gpu::FilterMode::Linear,
                                       .mipmap_filter = gpu::FilterMode::Linear});
  }

  // Render-attachment usage lets a pass draw into the texture, and binding usage lets a later pass
  // sample it. The size defaults to the harness's full `width` × `height`.
  gpu::Texture target(TextureFormat format, std::string_view label, std::uint32_t w = width, std::uint32_t h = height) {
    return device().create_texture({.label = label,
                                    .size = {w, h, 1},
                                    .format = format,
                                    .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
  }

  // A texture of one colour: a cleared render target.
  gpu::Texture filled(TextureFormat format, gpu::Color colour, std::uint32_t w = width, std::uint32_t h = height) {
    // A render pass that only clears and ends writes `colour` into every texel, so no draw call is
    // needed to make a flat source.
    gpu::Texture texture = target(format, "source", w, h);
    gpu::CommandEncoder encoder = device().create_command_encoder();
    const std::array attachments = {
        gpu::RenderPassColorAttachment{.view = texture.create_view(), .clear_value = colour}};
    encoder.begin_render_pass({.label = "fill", .color_attachments = attachments}).end();
    queue().submit(encoder.finish());
    return texture;
  }

  // The uniform holds the PostParams built from the source size and the four pass values, in a
  // buffer of 32 bytes.
  gpu::Buffer params(glm::uvec2 source_size, glm::vec4 values) {
    const targets::PostParams p = targets::post_params(source_size, values);
    return device().create_buffer_init({.label = "post-params", .size = 32, .usage = gpu::BufferUsage::Uniform},
                                       std::as_bytes(std::span(&p, 1)));
  }

  // One full-screen pass of `pipeline` with group 0 into `output`.
  void run(const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group, const gpu::Texture& output) {
    gpu::CommandEncoder encoder = device().create_command_encoder();
    const std::array attachments = {gpu::RenderPassColorAttachment{.view = output.create_view()}};
    gpu::RenderPass pass = encoder.begin_render_pass({.label = pipeline.label(), .color_attachments = attachments});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // Three vertices and one instance, with no vertex buffer bound, cover the whole output.
    pass.draw(3, 1);
    pass.end();
    queue().submit(encoder.finish());
  }

  // The params follow the layout that ReferenceFrame::render uses for tonemapping: exposure 1,
  // bloom 0, the vignette strength, and time 0. Binding 3 gets the source view again, but the
  // bloom strength is 0.
  gpu::TextureImage tonemap(float grey, float vignette, std::string_view picture) {
    const gpu::Texture source = filled(TextureFormat::Rgba16Float, {grey, grey, grey, 1.0});
    const gpu::Buffer buffer = params({width, height}, {1.0F, 0.0F, vignette, 0.0F});
    const std::array entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = buffer}},
                                gpu::BindGroupEntry{1, source.create_view()}, gpu::BindGroupEntry{2, linear_},
                                gpu::BindGroupEntry{3, source.create_view()}};
    const gpu::BindGroup group =
        device().create_bind_group({.label = "tonemap", .layout = layouts_.tonemap, .entries = entries});
    // The tone-mapped result goes into an 8-bit unorm target, like the frame's ldr target, so
    // every channel can be read back as a byte.
    const gpu::Texture ldr = target(TextureFormat::Rgba8Unorm, "ldr");
    run(pipelines_.tonemap, group, ldr);
    return read_and_save(ldr, picture);
  }

  // The post layout has three bindings (params, source, linear sampler). Both the FXAA and
  // bloom-downsample pipelines draw with it.
  gpu::BindGroup post_group(const gpu::Buffer& buffer, const gpu::Texture& source) {
    const std::array entries = {gpu::BindGroupEntry{0, gpu::BufferBinding{.buffer = buffer}},
                                gpu::BindGroupEntry{1, source.create_view()}, gpu::BindGroupEntry{2, linear_}};
    return device().create_bind_group({.label = "post", .layout = layouts_.post, .entries = entries});
  }

  targets::Layouts layouts_;
  renderer::Pipelines pipelines_;
  gpu::Sampler linear_;
};

// Turns a stored byte back into a unorm value, e.g. 128 → 0.502.
float channel(std::uint8_t byte) { return static_cast<float>(byte) / 255.0F; }

TEST_F(PostPasses, TonemapOfAUniformGreyFollowsTheAgxCurve) {
  const struct {
    float grey;
    float display;
  } cases[] = {{0.0F, 0.00128F}, {0.18F, 0.351F}, {1.0F, 0.702F}, {100.0F, 0.998F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grey);
    const gpu::TextureImage image = tonemap(c.grey, 0.0F, "tonemap-grey-" + std::to_string(c.grey));
    // Dithering moves a pixel by at most half an 8-bit step, storage by another half.
    for (const auto& [x, y] : {std::pair{0U, 0U}, {width / 2, height / 2}, {width - 1, height - 1}}) {
      const gpu::Rgba8 texel = gpu::rgba8_at(image, x, y);
      EXPECT_NEAR(channel(texel.r), c.display, 1.01F / 255.0F);
      EXPECT_NEAR(channel(texel.g), c.display, 1.01F / 255.0F);
      EXPECT_NEAR(channel(texel.b), c.display, 1.01F / 255.0F);
      // Alpha gets a wider tolerance than the colour channels.
      EXPECT_NEAR(channel(texel.a), c.display, 1.51F / 255.0F) << "alpha carries the luma";
    }
  }
}

TEST_F(PostPasses, VignetteDarkensTheCornersOnly) {
  // A strength of 0.35 is the vignette that ReferenceFrame::render uses outside the debug views.
  const gpu::TextureImage image = tonemap(0.18F, 0.35F, "tonemap-vignette");
  const float centre = channel(gpu::rgba8_at(image, width / 2, height / 2).g);
  EXPECT_NEAR(centre, 0.351F, 1.01F / 255.0F) << "the centre keeps its value";
  for (const auto& [x, y] : {std::pair{0U, 0U}, {width - 1, 0U}, {0U, height - 1}, {width - 1, height - 1}}) {
    // Each corner must be at least 0.02 below the centre, more than the dithering and storage
    // tolerance.
    EXPECT_LT(channel(gpu::rgba8_at(image, x, y).g), centre - 0.02F);
  }
}

// The surface encodes linear colour to sRGB on write; FXAA hands it the
// display-encoded source raised to 2.2.
TEST_F(PostPasses, FxaaLeavesAFlatImageAndLinearises) {
  // With FXAA off (0) and on (1), a flat image must come out the same.
  for (const float fxaa : {0.0F, 1.0F}) {
    SCOPED_TRACE(fxaa);
    // Rgba8Unorm stores 0.5 as round(127.5) = 128, i.e. 0.50196. `stored` repeats that rounding
    // before the expected value is built.
    const gpu::Texture ldr = filled(TextureFormat::Rgba8Unorm, {0.5, 0.25, 0.75, 0.5});
    const gpu::Buffer buffer = params({width, height}, {fxaa, 0.0F, 0.0F, 0.0F});
    // The sRGB surface encodes on write, so the byte read back is srgb(stored^2.2). For red,
    // srgb(0.50196^2.2 ≈ 0.2195) ≈ 0.505.
    const gpu::Texture surface_texture = target(TextureFormat::Rgba8UnormSrgb, "surface");
    run(pipelines_.fxaa, post_group(buffer, ldr), surface_texture);
    const gpu::TextureImage image = read_and_save(surface_texture, "fxaa-flat");
    const auto srgb = [](float linear) {
      return linear <= 0.0031308F ? 12.92F * linear : 1.055F * std::pow(linear, 1.0F / 2.4F) - 0.055F;
    };
    const auto stored = [](float unorm) { return std::round(unorm * 255.0F) / 255.0F; };
    const gpu::Rgba8 texel = gpu::rgba8_at(image, width / 3, height / 2);
    EXPECT_NEAR(channel(texel.r), srgb(std::pow(stored(0.5F), 2.2F)), 1.01F / 255.0F);
    EXPECT_NEAR(channel(texel.g), srgb(std::pow(stored(0.25F), 2.2F)), 1.01F / 255.0F);
    EXPECT_NEAR(channel(texel.b), srgb(std::pow(stored(0.75F), 2.2F)), 1.01F / 255.0F);
    // The source alpha is 0.5, yet the surface alpha comes out fully opaque.
    EXPECT_EQ(texel.a, 255);
  }
}

TEST_F(PostPasses, BloomThresholdAndFlatDownsample) {
  // The first bloom level is half the source in each side.
  const std::uint32_t level_width = width / 2;
  const std::uint32_t level_height = height / 2;
  const struct {
    const char* name;
    float brightness;
    float expected;  // fraction of the colour that passes
  } first_level[] = {
      {"below the threshold", 0.5F, 0.0F}, {"at it, soft knee", 1.0F, 0.125F}, {"three", 3.0F, 2.0F / 3.0F}};
  for (const auto& c : first_level) {
    SCOPED_TRACE(c.name);
    const gpu::Texture source = filled(TextureFormat::Rgba16Float, {c.brightness, c.brightness * 0.5, 0.0, 1.0});
    // Only the first downsample's params apply the threshold; the other levels use
    // `downsample_params`.
    const gpu::Buffer buffer = params({width, height}, targets::first_downsample_params);
    const gpu::Texture level = target(TextureFormat::Rgba16Float, "bloom", level_width, level_height);
    run(pipelines_.bloom_down, post_group(buffer, source), level);
    const gpu::TextureImage image = gpu::read_texture(device(), level);
    // Pixel (5, 5) lies inside a flat image, so filtering cannot change its value. The tolerance
    // grows with brightness to allow for half-float precision.
    EXPECT_NEAR(gpu::float_at(image, 5, 5, 0), c.brightness * c.expected, 2e-3F * c.brightness);
    EXPECT_NEAR(gpu::float_at(image, 5, 5, 1), 0.5F * c.brightness * c.expected, 2e-3F * c.brightness);
  }
  // Other levels: the weights sum to 1, so a flat level keeps its colour.
  const gpu::Texture source = filled(TextureFormat::Rgba16Float, {2.0, 0.5, 0.25, 1.0});
  // These are the params of the later levels, which apply no threshold.
  const gpu::Buffer buffer = params({width, height}, targets::downsample_params);
  const gpu::Texture level = target(TextureFormat::Rgba16Float, "bloom", level_width, level_height);
  run(pipelines_.bloom_down, post_group(buffer, source), level);
  const gpu::TextureImage image = read_and_save(level, "bloom-down-flat");
  // Blue, at 0.25, gets a tighter absolute tolerance than red at 2.0.
  EXPECT_NEAR(gpu::float_at(image, 3, 7, 0), 2.0F, 2e-3F);
  EXPECT_NEAR(gpu::float_at(image, 3, 7, 2), 0.25F, 1e-3F);
}

}  // namespace
}  // namespace vexa_render::test
