// The GPU layer on a headless context: what is drawn lands where WebGPU's
// conventions put it, state does not leak between pipelines and passes, and
// errors reach the device's hook. Every test leaves its picture in the build
// folder.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "gpu_harness.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/shaders/module.hpp"

namespace vexa_render::test {
namespace {

using namespace gpu;

// Views a contiguous container such as a std::array as read-only bytes for buffer and texture
// uploads; the view does not own the bytes, so values must outlive the call that reads them.
template <class T>
std::span<const std::byte> bytes_of(const T& values) {
  return std::as_bytes(std::span(values));
}

// Colour per vertex, position in normalised device coordinates (z, w given).
constexpr std::string_view colored_piece = R"(
#ifdef VEXA_VERTEX
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 v_color;
void vs_main() { gl_Position = position; v_color = color; }
#endif
#ifdef VEXA_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_main() { out_color = v_color; }
#endif
)";

// 32 bytes per vertex: position at byte 0 and colour at byte 16, matching colored_attributes and
// the shader's locations 0 and 1.
struct ColoredVertex {
  float position[4];
  float color[4];
};

// Each entry is a format, a byte offset within the vertex and a shader location.
constexpr std::array<VertexAttribute, 2> colored_attributes = {{
    {VertexFormat::Float32x4, 0, 0},
    {VertexFormat::Float32x4, 16, 1},
}};

// Opaque black; is_black below checks only the colour channels, so the alpha of the clear does not
// matter there.
constexpr Color clear_black{0, 0, 0, 1};

class GpuLayer : public HeadlessGpu {
 protected:
  // A single-mip, single-layer target of the fixture's size, usable as an attachment, as a binding
  // and as a copy source.
  Texture color_target(TextureFormat format = TextureFormat::Rgba8Unorm, std::string_view label = "color") {
    return device().create_texture({label, {width, height, 1}, 1, 1, format,
                                    TextureUsage::RenderAttachment | TextureUsage::TextureBinding |
                                        TextureUsage::CopySrc});
  }
  // A Depth32Float target of the same size, with TextureBinding so that tests can read depths back
  // as floats.
  Texture depth_target() {
    return device().create_texture({"depth", {width, height, 1}, 1, 1, TextureFormat::Depth32Float,
                                    TextureUsage::RenderAttachment | TextureUsage::TextureBinding});
  }
  // A layout with no bind groups, for pipelines whose shaders read only vertex inputs.
  PipelineLayout empty_layout() { return device().create_pipeline_layout({"empty", {}}); }

  // Compiles colored_piece into a pipeline with one per-vertex buffer, counter-clockwise front
  // faces, and an Rgba8Unorm target with no blend state and the given write mask; depth testing is
  // present only when a state is passed.
  RenderPipeline colored_pipeline(std::optional<DepthStencilState> depth = std::nullopt,
                                  CullMode cull = CullMode::Back, ColorWrites writes = ColorWrites::All) {
    const std::array<std::string_view, 1> pieces = {colored_piece};
    const ShaderModule module = shaders::module(device(), "colored", pieces);
    const std::array<VertexBufferLayout, 1> buffers = {
        {{sizeof(ColoredVertex), VertexStepMode::Vertex, colored_attributes}}};
    const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8Unorm, std::nullopt, writes}}};
    return device().create_render_pipeline({"colored", empty_layout(), {module, "vs_main", buffers},
                                            {PrimitiveTopology::TriangleList, FrontFace::Ccw, cull, false}, depth,
                                            FragmentState{module, "fs_main", targets}});
  }

  // Uploads the vertices into a new vertex buffer sized exactly to them.
  Buffer vertex_buffer(std::span<const ColoredVertex> vertices) {
    return device().create_buffer_init({"vertices", vertices.size_bytes(), BufferUsage::Vertex}, std::as_bytes(vertices));
  }

  // Draws vertices as triangles into target (cleared to black), optionally with depth.
  void draw_colored(const RenderPipeline& pipeline, const Texture& target, std::span<const ColoredVertex> vertices,
                    const Texture* depth = nullptr, LoadOp depth_load = LoadOp::Clear) {
    // The buffer is kept until the function returns, which is after the commands that read it have
    // been submitted.
    const Buffer vertices_buffer = vertex_buffer(vertices);
    CommandEncoder encoder = device().create_command_encoder("draw-colored");
    const std::array<RenderPassColorAttachment, 1> colors = {
        {{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
    std::optional<RenderPassDepthStencilAttachment> depth_attachment;
    // A clear value of 0.0 is the far end of reversed depth; with depth_load set to Load, the
    // earlier contents are kept instead.
    if (depth != nullptr) depth_attachment = RenderPassDepthStencilAttachment{depth->create_view(), depth_load, StoreOp::Store, 0.0F};
    {
      // The pass is scoped so that it ends before the encoder is finished.
      RenderPass pass = encoder.begin_render_pass({"colored", colors, depth_attachment, std::nullopt});
      pass.set_pipeline(pipeline);
      pass.set_vertex_buffer(0, vertices_buffer);
      pass.draw(static_cast<std::uint32_t>(vertices.size()));
    }
    queue().submit(encoder.finish());
  }
};

// Ignores alpha, so a pixel counts as black whatever alpha was written.
bool is_black(Rgba8 texel) { return texel.r == 0 && texel.g == 0 && texel.b == 0; }

// The triangle is drawn into the surface's own Rgba8UnormSrgb texture and checked after present,
// so the surface path keeps the image upright too.
TEST_F(GpuLayer, TriangleLandsUprightInTheSurfaceTextureAndCountsAsFrontFacing) {
  // Counter-clockwise in device coordinates (+y up), apex at the top; back faces culled.
  const std::array<ColoredVertex, 3> triangle = {{
      {{-0.8F, -0.8F, 0.5F, 1}, {1, 0, 0, 1}},
      {{0.8F, -0.8F, 0.5F, 1}, {1, 0, 0, 1}},
      {{0.0F, 0.8F, 0.5F, 1}, {1, 0, 0, 1}},
  }};
  auto frame = surface().acquire();
  ASSERT_TRUE(frame.has_value());
  const std::array<std::string_view, 1> pieces = {colored_piece};
  const ShaderModule module = shaders::module(device(), "colored", pieces);
  const std::array<VertexBufferLayout, 1> buffers = {{{sizeof(ColoredVertex), VertexStepMode::Vertex, colored_attributes}}};
  const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8UnormSrgb}}};
  const RenderPipeline pipeline = device().create_render_pipeline(
      {"triangle", empty_layout(), {module, "vs_main", buffers}, {PrimitiveTopology::TriangleList, FrontFace::Ccw, CullMode::Back},
       std::nullopt, FragmentState{module, "fs_main", targets}});
  ASSERT_TRUE(pipeline.valid());
  const Buffer vertices = vertex_buffer(triangle);
  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{frame->texture.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
  {
    RenderPass pass = encoder.begin_render_pass({"triangle", colors});
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, vertices);
    pass.draw(3);
  }
  queue().submit(encoder.finish());
  surface().present();

  const TextureImage image = read_and_save(surface().presented(), "gpu_triangle");
  // Full red is 255 whether or not it is encoded as sRGB, so exact values can be compared.
  EXPECT_EQ(rgba8_at(image, width / 2, height / 2), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(rgba8_at(image, width / 2, height * 2 / 10), (Rgba8{255, 0, 0, 255})) << "apex near the top row";
  // Pixel (9, 40) lies at device coordinates of about (-0.70, -0.69), inside the wide base; its
  // mirror (9, 7) at y ≈ +0.69, checked below, lies where the triangle is only about 0.11 wide, so
  // the pair tells a flipped image apart.
  EXPECT_EQ(rgba8_at(image, width * 15 / 100, height * 85 / 100), (Rgba8{255, 0, 0, 255})) << "bottom-left corner";
  EXPECT_TRUE(is_black(rgba8_at(image, width * 15 / 100, height * 15 / 100))) << "top-left is outside";
  // Pixel (0, 47) is at x ≈ -0.98, left of the base's corner at -0.8.
  EXPECT_TRUE(is_black(rgba8_at(image, 0, height - 1)));
}

// The vertices run clockwise, so with counter-clockwise front faces the triangle is a back face:
// back culling leaves black, and front culling must draw it green.
TEST_F(GpuLayer, BackFacesAreCulledAndClockwiseFrontFacesAreHonoured) {
  const std::array<ColoredVertex, 3> clockwise = {{
      {{-0.8F, -0.8F, 0.5F, 1}, {0, 1, 0, 1}},
      {{0.0F, 0.8F, 0.5F, 1}, {0, 1, 0, 1}},
      {{0.8F, -0.8F, 0.5F, 1}, {0, 1, 0, 1}},
  }};
  const Texture target = color_target();
  draw_colored(colored_pipeline(std::nullopt, CullMode::Back), target, clockwise);
  EXPECT_TRUE(is_black(rgba8_at(read_and_save(target, "gpu_culled"), width / 2, height / 2)));
  draw_colored(colored_pipeline(std::nullopt, CullMode::Front), target, clockwise);
  EXPECT_EQ(rgba8_at(read_and_save(target, "gpu_front_culled_shows_back"), width / 2, height / 2),
            (Rgba8{0, 255, 0, 255}));
}

// Writes the full-screen triangle's uv and the fragment position.
constexpr std::string_view fullscreen_piece = R"(
#ifdef VEXA_FRAGMENT
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_value;
void fs_uv() { out_value = vec4(v_uv, gl_FragCoord.xy); }
#endif
)";

// The full-screen triangle has no vertex buffer; its corners come from the vertex index, and three
// vertices cover the whole target.
TEST_F(GpuLayer, FullScreenPassPutsUvOriginAndPixelZeroAtTheTopLeft) {
  const std::array<std::string_view, 2> pieces = {fullscreen_vertex_piece, fullscreen_piece};
  const ShaderModule module = shaders::module(device(), "fullscreen", pieces);
  // A 32-bit float target, so that uv and pixel coordinates read back without 8-bit rounding.
  const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba32Float}}};
  const RenderPipeline pipeline = device().create_render_pipeline(
      {"uv", empty_layout(), {module, "vs_fullscreen", {}}, {}, std::nullopt, FragmentState{module, "fs_uv", targets}});
  const Texture target = color_target(TextureFormat::Rgba32Float, "uv");
  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, {}}}};
  {
    RenderPass pass = encoder.begin_render_pass({"uv", colors});
    pass.set_pipeline(pipeline);
    pass.draw(3);
  }
  queue().submit(encoder.finish());
  const TextureImage image = read_and_save(target, "gpu_fullscreen_uv");

  struct Corner {
    std::uint32_t x, y;
  };
  for (const Corner corner : {Corner{0, 0}, Corner{width - 1, 0}, Corner{0, height - 1}, Corner{width - 1, height - 1}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << corner.x << ", " << corner.y);
    // Pixel (0, 0) must hold uv (0.5 / 64, 0.5 / 48) and fragment position (0.5, 0.5), and pixel
    // (63, 47) must hold (63.5 / 64, 47.5 / 48) and (63.5, 47.5), so both run downward from the
    // top row.
    EXPECT_NEAR(float_at(image, corner.x, corner.y, 0), (corner.x + 0.5F) / width, 1e-4F);
    EXPECT_NEAR(float_at(image, corner.x, corner.y, 1), (corner.y + 0.5F) / height, 1e-4F);
    EXPECT_FLOAT_EQ(float_at(image, corner.x, corner.y, 2), corner.x + 0.5F);
    EXPECT_FLOAT_EQ(float_at(image, corner.x, corner.y, 3), corner.y + 0.5F);
  }
}

// Two overlapping quads at given depths, each as two triangles.
std::array<ColoredVertex, 6> quad(float x0, float y0, float x1, float y1, float depth, std::array<float, 4> color) {
  // w = 1, so the depth passed in is the device depth, with no divide.
  const auto v = [&](float x, float y) {
    return ColoredVertex{{x, y, depth, 1}, {color[0], color[1], color[2], color[3]}};
  };
  // Two triangles, (x0, y0), (x1, y0), (x1, y1) and (x0, y0), (x1, y1), (x0, y1), both
  // counter-clockwise when x0 < x1 and y0 < y1.
  return {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y0), v(x1, y1), v(x0, y1)};
}

// With reversed depth the buffer is cleared to 0 and the Greater compare keeps the larger depth,
// so 0.7 is nearest of 0.3, 0.7 and 0.5.
TEST_F(GpuLayer, ReversedDepthKeepsTheNearerSurfaceAndLeavesTheSkyAtZero) {
  const Texture target = color_target();
  const Texture depth = depth_target();
  // Drawn far, near, then middle: with Greater only the near one survives where all overlap.
  std::vector<ColoredVertex> vertices;
  for (const auto& part : {quad(-0.9F, -0.9F, 0.3F, 0.3F, 0.3F, {1, 0, 0, 1}),
                           quad(-0.5F, -0.5F, 0.5F, 0.5F, 0.7F, {0, 1, 0, 1}),
                           quad(-0.3F, -0.3F, 0.9F, 0.9F, 0.5F, {0, 0, 1, 1})}) {
    vertices.insert(vertices.end(), part.begin(), part.end());
  }
  // Depth writes are on here, so each quad that passes raises the stored depth for the ones drawn
  // after it.
  const DepthStencilState greater{TextureFormat::Depth32Float, true, CompareFunction::Greater, {}};
  draw_colored(colored_pipeline(greater, CullMode::None), target, vertices, &depth);

  const TextureImage color = read_and_save(target, "gpu_reversed_depth");
  const TextureImage depths = read_and_save(depth, "gpu_reversed_depth_buffer");
  // Maps device coordinates to a pixel with y running down: (0, 0) gives (32, 24), (-0.8, -0.8)
  // gives (6, 43), (0.8, 0.8) gives (57, 4), and (-0.95, 0.95) gives (1, 1).
  const auto pixel_of = [](float ndc_x, float ndc_y) {
    return std::pair{static_cast<std::uint32_t>((ndc_x * 0.5F + 0.5F) * width),
                     static_cast<std::uint32_t>((0.5F - ndc_y * 0.5F) * height)};
  };
  const auto [cx, cy] = pixel_of(0.0F, 0.0F);
  EXPECT_EQ(rgba8_at(color, cx, cy), (Rgba8{0, 255, 0, 255})) << "nearest (0.7) wins the overlap";
  // Reading exactly 0.7, not (0.7 + 1) / 2 = 0.85, shows that a device depth in [0, 1] is stored
  // as given.
  EXPECT_FLOAT_EQ(float_at(depths, cx, cy), 0.7F);
  const auto [fx, fy] = pixel_of(-0.8F, -0.8F);
  EXPECT_EQ(rgba8_at(color, fx, fy), (Rgba8{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(float_at(depths, fx, fy), 0.3F);
  const auto [mx, my] = pixel_of(0.8F, 0.8F);
  // At (0.8, 0.8) only the blue quad (-0.3 to 0.9) reaches, and at (-0.95, 0.95) none does, since
  // the red one starts at x = -0.9.
  EXPECT_EQ(rgba8_at(color, mx, my), (Rgba8{0, 0, 255, 255})) << "blue only where green is absent";
  const auto [sx, sy] = pixel_of(-0.95F, 0.95F);
  EXPECT_TRUE(is_black(rgba8_at(color, sx, sy)));
  EXPECT_EQ(float_at(depths, sx, sy), 0.0F) << "sky keeps the clear value";

  // A sky pass at depth 0 with GreaterEqual and no depth writes fills only the sky.
  const auto sky = quad(-1, -1, 1, 1, 0.0F, {1, 1, 1, 1});
  // GreaterEqual against a quad at depth 0 passes only where the buffer still holds the clear
  // value 0, which is where nothing was drawn; with depth writes off it leaves the buffer as it
  // was.
  const DepthStencilState sky_test{TextureFormat::Depth32Float, false, CompareFunction::GreaterEqual, {}};
  const RenderPipeline sky_pipeline = colored_pipeline(sky_test, CullMode::None);
  const Buffer sky_vertices = vertex_buffer(sky);
  CommandEncoder encoder = device().create_command_encoder();
  // Loading colour and depth keeps the first pass's image and depths, which the sky test relies
  // on.
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Load, StoreOp::Store, {}}}};
  {
    RenderPass pass = encoder.begin_render_pass(
        {"sky", colors, RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Load, StoreOp::Store, 0.0F}});
    pass.set_pipeline(sky_pipeline);
    pass.set_vertex_buffer(0, sky_vertices);
    pass.draw(6);
  }
  queue().submit(encoder.finish());
  const TextureImage with_sky = read_and_save(target, "gpu_reversed_depth_with_sky");
  EXPECT_EQ(rgba8_at(with_sky, sx, sy), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(rgba8_at(with_sky, cx, cy), (Rgba8{0, 255, 0, 255}));
  EXPECT_FLOAT_EQ(float_at(read_texture(device(), depth), sx, sy), 0.0F) << "the sky writes no depth";
}

// A unit quad per instance, moved by a per-instance offset and coloured per instance.
constexpr std::string_view instanced_piece = R"(
#ifdef VEXA_VERTEX
layout(location = 0) in vec2 corner;
layout(location = 2) in vec4 offset;
layout(location = 3) in vec4 color;
layout(location = 0) out vec4 v_color;
void vs_instanced() { gl_Position = vec4(corner + offset.xy, 0.5, 1.0); v_color = color; }
#endif
#ifdef VEXA_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_instanced() { out_color = v_color; }
#endif
)";

// The per-instance buffer is read from instance 2 on, so a layer that ignored the first instance
// would draw instances 0 to 2 instead.
TEST_F(GpuLayer, InstancedDrawsReadInstanceDataFromTheFirstInstanceOn) {
  // Six instances side by side; drawing instances 2..4 must show exactly those.
  constexpr std::uint32_t instance_count = 6;
  struct Instance {
    float offset[4];
    float color[4];
  };
  std::array<Instance, instance_count> instances{};
  for (std::uint32_t i = 0; i < instance_count; ++i) {
    // Instance i is centred at x = -1 + (i + 0.5) / 3, so instance 2 sits at about -0.17; its
    // colour is r = i / 8 and g = 1 - i / 8.
    instances[i] = {{-1.0F + (i + 0.5F) * (2.0F / instance_count), 0, 0, 0},
                    {static_cast<float>(i) / 8.0F, 1.0F - static_cast<float>(i) / 8.0F, 0.5F, 1.0F}};
  }
  constexpr float half = 0.1F;
  // The four corners of a square 0.2 wide, two floats (8 bytes) each, matching the corner buffer's
  // stride of 8.
  const std::array<float, 8> corners = {-half, -half, half, -half, half, half, -half, half};
  // Two triangles sharing corners 0 and 2.
  const std::array<std::uint16_t, 6> indices = {0, 1, 2, 0, 2, 3};

  const std::array<std::string_view, 1> pieces = {instanced_piece};
  const ShaderModule module = shaders::module(device(), "instanced", pieces);
  const std::array<VertexAttribute, 1> corner_attributes = {{{VertexFormat::Float32x2, 0, 0}}};
  // The instance offset and colour come from buffer 1 at locations 2 and 3, with colour 16 bytes
  // into each 32-byte instance.
  const std::array<VertexAttribute, 2> instance_attributes = {{{VertexFormat::Float32x4, 0, 2}, {VertexFormat::Float32x4, 16, 3}}};
  const std::array<VertexBufferLayout, 2> buffers = {{{8, VertexStepMode::Vertex, corner_attributes},
                                                      {sizeof(Instance), VertexStepMode::Instance, instance_attributes}}};
  const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8Unorm}}};
  const RenderPipeline pipeline = device().create_render_pipeline(
      {"instanced", empty_layout(), {module, "vs_instanced", buffers}, {}, std::nullopt,
       FragmentState{module, "fs_instanced", targets}});
  const Buffer corner_buffer = device().create_buffer_init({"corners", sizeof(corners), BufferUsage::Vertex}, bytes_of(corners));
  const Buffer index_buffer = device().create_buffer_init({"indices", sizeof(indices), BufferUsage::Index}, bytes_of(indices));
  const Buffer instance_buffer =
      device().create_buffer_init({"instances", sizeof(instances), BufferUsage::Vertex}, bytes_of(instances));

  const Texture target = color_target();
  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
  {
    RenderPass pass = encoder.begin_render_pass({"instanced", colors});
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, corner_buffer);
    pass.set_vertex_buffer(1, instance_buffer);
    pass.set_index_buffer(index_buffer, IndexFormat::Uint16);
    // Six indices, three instances, and first index, base vertex and first instance of 0, 0 and 2
    // in that order, as the instances 2 to 4 checked below bear out.
    pass.draw_indexed(6, 3, 0, 0, 2);
  }
  queue().submit(encoder.finish());

  const TextureImage image = read_and_save(target, "gpu_instanced_base_instance");
  for (std::uint32_t i = 0; i < instance_count; ++i) {
    SCOPED_TRACE(testing::Message() << "instance " << i);
    // Pixel column of instance i's centre, (i + 0.5) × 64 / 6; instance 2 gives column 26.
    const auto x = static_cast<std::uint32_t>((i + 0.5F) * width / instance_count);
    const Rgba8 texel = rgba8_at(image, x, height / 2);
    if (i >= 2 && i <= 4) {
      // For instance 2, r is 2 × 255 / 8 = 63.75; the stored byte is within 1 of it.
      EXPECT_NEAR(texel.r, i * 255.0 / 8.0, 1.0);
      EXPECT_NEAR(texel.g, 255.0 - i * 255.0 / 8.0, 1.0);
    } else {
      EXPECT_TRUE(is_black(texel));
    }
  }
}

// Samples a texture through its paired sampler and tints it with a uniform.
constexpr std::string_view textured_piece = R"(
#ifdef VEXA_FRAGMENT
layout(std140, binding = VEXA_BINDING(0, 0)) uniform Tint { vec4 tint; } tint_block;
layout(binding = VEXA_BINDING(1, 1)) uniform sampler2D picture;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void fs_textured() { out_color = texture(picture, v_uv) * tint_block.tint; }
#endif
)";

TEST_F(GpuLayer, BindGroupsReachTheirSlotsAndUploadedRowsRunTopToBottom) {
  // 2 × 2 texels: top row red, green; bottom row blue, white.
  const std::array<std::uint8_t, 16> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const Texture picture = device().create_texture({"picture", {2, 2, 1}, 1, 1, TextureFormat::Rgba8Unorm,
                                                   TextureUsage::TextureBinding | TextureUsage::CopyDst});
  // Data layout: offset 0 and 8 bytes per row, for a 2 × 2 × 1 copy.
  queue().write_texture({picture}, bytes_of(texels), {0, 8, 0}, {2, 2, 1});
  const std::array<float, 4> tint = {1.0F, 1.0F, 1.0F, 1.0F};
  const Buffer tint_buffer =
      device().create_buffer_init({"tint", sizeof(tint), BufferUsage::Uniform | BufferUsage::CopyDst}, bytes_of(tint));
  const Sampler nearest = device().create_sampler({"nearest"});

  // Group 0 holds a single uniform buffer at binding 0, visible to the fragment stage.
  const std::array<BindGroupLayoutEntry, 1> tint_entries = {{{0, ShaderStage::Fragment, UniformBufferBinding{}}}};
  // Binding 2 is unused by the shader; the texture at 1 pairs with the sampler at 3.
  const std::array<BindGroupLayoutEntry, 2> picture_entries = {{
      {1, ShaderStage::Fragment, TextureBinding{TextureSampleType::UnfilterableFloat}},
      {3, ShaderStage::Fragment, SamplerBinding{SamplerBindingType::NonFiltering}},
  }};
  const BindGroupLayout tint_layout = device().create_bind_group_layout({"tint", tint_entries});
  const BindGroupLayout picture_layout = device().create_bind_group_layout({"picture", picture_entries});
  // Entries name their bindings by number and must match those in the layouts: 0 for the buffer,
  // and 1 and 3 for the view and the sampler.
  const std::array<BindGroupEntry, 1> tint_group_entries = {{{0, BufferBinding{tint_buffer}}}};
  const std::array<BindGroupEntry, 2> picture_group_entries = {{{1, picture.create_view()}, {3, nearest}}};
  const BindGroup tint_group = device().create_bind_group({"tint", tint_layout, tint_group_entries});
  const BindGroup picture_group = device().create_bind_group({"picture", picture_layout, picture_group_entries});
  // The order of the layouts here sets the group indices, tint at 0 and picture at 1, matching the
  // set_bind_group calls in draw.
  const std::array<BindGroupLayout, 2> group_layouts = {tint_layout, picture_layout};
  const PipelineLayout layout = device().create_pipeline_layout({"textured", group_layouts});

  const std::array<std::string_view, 2> pieces = {fullscreen_vertex_piece, textured_piece};
  const ShaderModule module = shaders::module(device(), "textured", pieces);
  const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8Unorm}}};
  const RenderPipeline pipeline = device().create_render_pipeline(
      {"textured", layout, {module, "vs_fullscreen", {}}, {}, std::nullopt, FragmentState{module, "fs_textured", targets}});

  const Texture target = color_target();
  // Encodes and submits a fresh pass each time, so the second draw shows whatever the queue has
  // written to the uniform in between.
  const auto draw = [&] {
    CommandEncoder encoder = device().create_command_encoder();
    const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
    {
      RenderPass pass = encoder.begin_render_pass({"textured", colors});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, tint_group);
      pass.set_bind_group(1, picture_group);
      pass.draw(3);
    }
    queue().submit(encoder.finish());
  };
  draw();
  const TextureImage image = read_and_save(target, "gpu_bind_groups");
  // Pixel (1, 1) showing red, the first uploaded row's first texel, shows that uploaded rows land
  // top to bottom and map to uv 0 at the top.
  EXPECT_EQ(rgba8_at(image, 1, 1), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(rgba8_at(image, width - 2, 1), (Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(rgba8_at(image, 1, height - 2), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(rgba8_at(image, width - 2, height - 2), (Rgba8{255, 255, 255, 255}));

  // A queue write to the uniform shows in the next draw.
  const std::array<float, 4> half_tint = {0.0F, 1.0F, 1.0F, 1.0F};
  // A tint of (0, 1, 1, 1) removes red, so the white bottom-right texel must now read (0, 255,
  // 255).
  queue().write_buffer(tint_buffer, 0, bytes_of(half_tint));
  draw();
  EXPECT_EQ(rgba8_at(read_and_save(target, "gpu_bind_groups_tinted"), width - 2, height - 2), (Rgba8{0, 255, 255, 255}));
}

// Nothing may be written by the first pass's draw, and the second pass's clears must still reach
// every colour channel and the depth buffer.
TEST_F(GpuLayer, ClearsWriteEveryChannelWhateverTheLastPipelineMasked) {
  const Texture target = color_target();
  const Texture depth = depth_target();
  const auto full = quad(-1, -1, 1, 1, 0.5F, {1, 0, 0, 1});
  // Nothing may be written by this pipeline: no colour channel, no depth.
  const DepthStencilState no_writes{TextureFormat::Depth32Float, false, CompareFunction::Always, {}};
  const RenderPipeline masked = colored_pipeline(no_writes, CullMode::None, ColorWrites::None);
  const Buffer vertices = vertex_buffer(full);
  CommandEncoder encoder = device().create_command_encoder();
  // Each call opens and ends one pass on the shared encoder; both passes are submitted together.
  const auto pass_with = [&](Color clear, float depth_clear, bool draw) {
    const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear}}};
    RenderPass pass = encoder.begin_render_pass(
        {"masks", colors, RenderPassDepthStencilAttachment{depth.create_view(), LoadOp::Clear, StoreOp::Store, depth_clear}});
    if (draw) {
      pass.set_pipeline(masked);
      pass.set_vertex_buffer(0, vertices);
      pass.draw(6);
    }
  };
  // The blue clear and the depth clear of 1.0 are overwritten by the second pass.
  pass_with({0, 0, 1, 1}, 1.0F, true);
  pass_with({0, 1, 0, 1}, 0.25F, false);
  queue().submit(encoder.finish());
  EXPECT_EQ(rgba8_at(read_and_save(target, "gpu_clear_after_mask"), width / 2, height / 2), (Rgba8{0, 255, 0, 255}));
  // A depth of 0.25 shows that the depth clear ran, although the last pipeline had depth writes
  // off.
  EXPECT_FLOAT_EQ(float_at(read_texture(device(), depth), width / 2, height / 2), 0.25F);
}

// The pass writes its start time to query 0 and its end time to query 1, which are resolved as two
// 64-bit values into a 16-byte buffer.
TEST_F(GpuLayer, TimestampsResolveOnTheGpuAndArriveThroughAPolledMapping) {
  ASSERT_TRUE(device().features().timestamp_query);
  const QuerySet queries = device().create_query_set({"frame-timer", 2});
  const Buffer resolve = device().create_buffer({"timer-resolve", 16, BufferUsage::QueryResolve | BufferUsage::CopySrc});
  // WebGPU lets a MapRead buffer otherwise be only a copy destination, so the resolved values are
  // copied into this buffer to be read.
  const Buffer readback = device().create_buffer({"timer-readback", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  const Texture target = color_target();
  const auto full = quad(-1, -1, 1, 1, 0.5F, {1, 1, 0, 1});
  const RenderPipeline pipeline = colored_pipeline(std::nullopt, CullMode::None);
  const Buffer vertices = vertex_buffer(full);

  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
  {
    RenderPass pass = encoder.begin_render_pass({"timed", colors, std::nullopt, RenderPassTimestampWrites{queries, 0, 1}});
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, vertices);
    pass.draw(6);
  }
  encoder.resolve_query_set(queries, 0, 2, resolve, 0);
  encoder.copy_buffer_to_buffer(resolve, 0, readback, 0, 16);
  queue().submit(encoder.finish());

  std::optional<std::array<std::uint64_t, 2>> ticks;
  // The callback has run by the time poll(true) returns, as the assertion after it requires; ticks
  // must outlive that poll.
  readback.map_read_async(0, 16, [&](std::expected<std::span<const std::byte>, MapError> mapped) {
    ASSERT_TRUE(mapped.has_value());
    std::array<std::uint64_t, 2> values{};
    std::memcpy(values.data(), mapped->data(), 16);
    ticks = values;
  });
  device().poll(true);
  ASSERT_TRUE(ticks.has_value());
  // The start time must be non-zero, and the end time no earlier than the start.
  EXPECT_GT((*ticks)[0], 0U);
  EXPECT_GE((*ticks)[1], (*ticks)[0]);

  // A second mapping of a buffer whose mapping is pending is refused, through the callback.
  expect_errors();
  std::optional<MapError> refused;
  // The first request, with an empty callback, is the one left pending, and the second request on
  // the same buffer is the one refused.
  readback.map_read_async(0, 16, [](auto) {});
  readback.map_read_async(0, 16, [&](std::expected<std::span<const std::byte>, MapError> mapped) {
    if (!mapped) refused = mapped.error();
  });
  device().poll(true);
  EXPECT_EQ(refused, MapError::AlreadyPending);

  // A buffer dropped while its mapping is pending cancels the mapping.
  std::optional<MapError> cancelled;
  {
    // The buffer is destroyed at the closing brace, before the poll, and the callback still fires,
    // with BufferDropped; cancelled lives outside the block so the callback can write it.
    const Buffer dropped = device().create_buffer({"dropped", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
    dropped.map_read_async(0, 16, [&](std::expected<std::span<const std::byte>, MapError> mapped) {
      if (!mapped) cancelled = mapped.error();
    });
  }
  device().poll(true);
  EXPECT_EQ(cancelled, MapError::BufferDropped);
}

TEST_F(GpuLayer, AdapterReportsWhatTheRendererChoosesBy) {
  // Covers what the renderer chooses by: the backend and its name, the adapter name, the maximum
  // 2D texture size, compute support, and whether Rgba16Float can be rendered to and filtered.
  EXPECT_EQ(device().info().backend, Backend::Gl);
  EXPECT_EQ(backend_name(device().info().backend), "OpenGL");
  EXPECT_FALSE(device().info().name.empty());
  EXPECT_GE(device().limits().max_texture_dimension_2d, 4096U);
  EXPECT_FALSE(device().features().compute_shaders);
  const FormatFeatures half_float = device().format_features(TextureFormat::Rgba16Float);
  EXPECT_TRUE(half_float.render_attachment);
  EXPECT_TRUE(half_float.filterable);
}

TEST_F(GpuLayer, EveryObjectCarriesItsLabelInGl) {
  const Buffer buffer = device().create_buffer({"frame-uniform", 64, BufferUsage::Uniform | BufferUsage::CopyDst});
  const Texture texture = device().create_texture({"shadow-map", {8, 8, 2}, 1, 1, TextureFormat::Depth32Float,
                                                   TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
  // The view gets its own GL name, checked below to carry its own label, separate from the
  // texture's.
  const TextureView view = texture.create_view({"shadow-layer", std::nullopt, TextureViewDimension::D2, 0, 1, 1, 1});
  const Sampler sampler = device().create_sampler({"linear-sampler"});
  const RenderPipeline pipeline = colored_pipeline();
  const QuerySet queries = device().create_query_set({"frame-timer", 2});

  // Reads a label back from GL into 64 chars; length excludes the terminator, so a longer label
  // would come back cut to 63.
  const auto label_of = [](GLenum kind, GLuint name) {
    std::array<char, 64> text{};
    GLsizei length = 0;
    glGetObjectLabel(kind, name, static_cast<GLsizei>(text.size()), &length, text.data());
    return std::string(text.data(), static_cast<std::size_t>(length));
  };
  EXPECT_EQ(label_of(GL_BUFFER, buffer.gl_name()), "frame-uniform");
  EXPECT_EQ(label_of(GL_TEXTURE, texture.gl_name()), "shadow-map");
  EXPECT_EQ(label_of(GL_TEXTURE, view.gl_name()), "shadow-layer");
  EXPECT_EQ(label_of(GL_SAMPLER, sampler.gl_name()), "linear-sampler");
  // A pipeline's label is set on its GL program, and the query set's label is kept by the layer
  // and read through label().
  EXPECT_EQ(label_of(GL_PROGRAM, pipeline.gl_program()), "colored");
  EXPECT_EQ(queries.label(), "frame-timer");
}

TEST_F(GpuLayer, BrokenShaderAndRawGlErrorsReachTheErrorHook) {
  expect_errors();
  // The vertex piece uses an identifier that is never declared, so compiling it must fail.
  const std::array<std::string_view, 1> pieces = {"void vs_main() { gl_Position = vec4(1.0) + undeclared; }\n"};
  const ShaderModule module = shaders::module(device(), "broken", pieces);
  const RenderPipeline pipeline =
      device().create_render_pipeline({"broken", empty_layout(), {module, "vs_main", {}}, {}, std::nullopt, std::nullopt});
  EXPECT_FALSE(pipeline.valid());
  // Exactly one report, naming the module in quotes and the offending identifier.
  ASSERT_EQ(errors().size(), 1U);
  EXPECT_NE(errors()[0].find("\"broken\""), std::string::npos) << errors()[0];
  EXPECT_NE(errors()[0].find("undeclared"), std::string::npos) << errors()[0];

  // Drawing with the failed pipeline records nothing and reports nothing new.
  const Texture target = color_target();
  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
  {
    RenderPass pass = encoder.begin_render_pass({"broken", colors});
    pass.set_pipeline(pipeline);
    pass.draw(3);
  }
  queue().submit(encoder.finish());
  // Setting the failed pipeline and drawing with it adds no second report.
  EXPECT_EQ(errors().size(), 1U);

  // A GL error made outside the layer is reported too.
  glEnable(0x7FFF);
  // A raw GL call made outside the layer that raises a GL error adds a second report, containing
  // "GL error".
  ASSERT_EQ(errors().size(), 2U);
  EXPECT_NE(errors()[1].find("GL error"), std::string::npos) << errors()[1];
}

TEST_F(GpuLayer, LayerChecksRefuseOutOfRangeWritesAndDraws) {
  expect_errors();
  const Buffer small = device().create_buffer({"small", 16, BufferUsage::Vertex | BufferUsage::CopyDst});
  const std::array<std::byte, 32> data{};
  queue().write_buffer(small, 0, data);
  // A 32-byte write into a 16-byte buffer is refused with one report.
  EXPECT_EQ(errors().size(), 1U);

  const Texture target = color_target();
  const RenderPipeline pipeline = colored_pipeline(std::nullopt, CullMode::None);
  CommandEncoder encoder = device().create_command_encoder();
  const std::array<RenderPassColorAttachment, 1> colors = {{{target.create_view(), LoadOp::Clear, StoreOp::Store, clear_black}}};
  {
    RenderPass pass = encoder.begin_render_pass({"overrun", colors});
    pass.set_pipeline(pipeline);
    pass.set_vertex_buffer(0, small);  // 16 bytes hold no whole 32-byte vertex
    pass.draw(3);
  }
  queue().submit(encoder.finish());
  // Drawing three 32-byte vertices from a 16-byte buffer is refused with a report containing "past
  // the end".
  ASSERT_EQ(errors().size(), 2U);
  EXPECT_NE(errors()[1].find("past the end"), std::string::npos) << errors()[1];
}

}  // namespace
}  // namespace vexa_render::test
