// The draw list through the GPU: meshes and instances uploaded relative to the
// render origin, drawn by draw_scene in a main and a shadow pass. And the
// frame path of the draw list (clear, fill, grow, upload, draw) allocates
// nothing once warm.

#include <gtest/gtest.h>

#include <array>

#include <glm/gtc/matrix_transform.hpp>

#include "gpu_harness.hpp"
#include "vexa_heap_count/heap_count.hpp"
#include "vexa_render/frame/camera.hpp"
#include "vexa_render/frame/temporal.hpp"
#include "vexa_render/gpu/commands.hpp"
#include "vexa_render/renderer/draw_scene.hpp"
#include "vexa_render/renderer/gpu_mesh.hpp"
#include "vexa_render/renderer/instances.hpp"
#include "vexa_render/shaders/module.hpp"


namespace vexa_render::test {
namespace {

using namespace gpu;
using renderer::DrawInstance;
using renderer::DrawList;
using renderer::MeshKind;

// Meshes placed by the instance's model matrix (locations 2..5), coloured by its colour (6).
constexpr std::string_view scene_piece = R"(
#ifdef VEXA_VERTEX
layout(std140, binding = VEXA_BINDING(0, 0)) uniform PassData { mat4 view_proj; } pass_data;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 model_0;
layout(location = 3) in vec4 model_1;
layout(location = 4) in vec4 model_2;
layout(location = 5) in vec4 model_3;
layout(location = 6) in vec4 color;
layout(location = 0) out vec4 v_color;
void vs_scene() {
  mat4 model = mat4(model_0, model_1, model_2, model_3);
  gl_Position = pass_data.view_proj * model * vec4(position, 1.0);
  v_color = vec4(color.rgb * (0.75 + 0.25 * max(normal.y, 0.0)), 1.0);
}
#endif
#ifdef VEXA_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_scene() { out_color = v_color; }
#endif
)";

// SetUp builds the scene meshes, a four-record instance buffer, one uniform bind group holding a
// 64-byte view_proj, the test pipeline, and colour and depth targets that every frame draws into.
class SceneDraw : public HeadlessGpu {
 protected:
  void SetUp() override {
    HeadlessGpu::SetUp();
    meshes = renderer::upload_scene_meshes(device());
    // Starting at four records means the first test's five instances force the buffer to grow.
    instances = renderer::InstanceBuffer::create(device(), 4);
    const std::array<BindGroupLayoutEntry, 1> entries = {{{0, ShaderStage::Vertex, UniformBufferBinding{}}}};
    const BindGroupLayout pass_layout = device().create_bind_group_layout({"shadow-pass", entries});
    // 64 bytes holds exactly one float mat4.
    pass_uniform = device().create_buffer({"shadow-pass", 64, BufferUsage::Uniform | BufferUsage::CopyDst});
    const std::array<BindGroupEntry, 1> group_entries = {{{0, BufferBinding{pass_uniform}}}};
    pass_group = device().create_bind_group({"shadow-pass", pass_layout, group_entries});
    const std::array<BindGroupLayout, 1> groups = {pass_layout};
    const std::array<std::string_view, 1> pieces = {scene_piece};
    const ShaderModule module = shaders::module(device(), "scene-test", pieces);
    // Eleven vec4 attributes sit at locations 2–12 with offsets 16k. For example, k = 4 puts
    // offset 64 at location 6, the colour the shader reads. The shader uses only locations 2–6;
    // the other locations are declared but unused.
    std::array<VertexAttribute, 11> instance_attributes{};
    for (std::uint32_t k = 0; k < instance_attributes.size(); ++k) {
      instance_attributes[k] = {VertexFormat::Float32x4, 16 * k, 2 + k};
    }
    // Each mesh vertex is 24 bytes: a position at 0 and a normal at 12.
    const std::array<VertexAttribute, 2> mesh_attributes = {{{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}}};
    const std::array<VertexBufferLayout, 2> buffers = {{{24, VertexStepMode::Vertex, mesh_attributes},
                                                        {sizeof(DrawInstance), VertexStepMode::Instance, instance_attributes}}};
    const std::array<ColorTargetState, 1> targets = {{{TextureFormat::Rgba8Unorm}}};
    // The depth test uses Greater with depth cleared to 0, so nearer fragments carry larger depth.
    // Back faces of counter-clockwise triangles are culled.
    pipeline = device().create_render_pipeline(
        {"scene-test", device().create_pipeline_layout({"scene-test", groups}), {module, "vs_scene", buffers},
         {PrimitiveTopology::TriangleList, FrontFace::Ccw, CullMode::Back},
         DepthStencilState{TextureFormat::Depth32Float, true, CompareFunction::Greater, {}},
         FragmentState{module, "fs_scene", targets}});
    color = device().create_texture({"scene-color", {width, height, 1}, 1, 1, TextureFormat::Rgba8Unorm,
                                     TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    depth = device().create_texture({"scene-depth", {width, height, 1}, 1, 1, TextureFormat::Depth32Float,
                                     TextureUsage::RenderAttachment});
    color_view = color.create_view();
    depth_view = depth.create_view();
  }

  // One frame of the draw-list path: grow, upload relative to the origin, draw.
  void draw_frame(const DrawList& list, const frame::Camera& camera, bool shadow) {
    // Instances are uploaded relative to render_origin, and the camera is moved by the same
    // offset. Positions near x = 1000 therefore reach the GPU as small numbers, while their
    // placement relative to the camera stays the same.
    const glm::vec3 origin = frame::render_origin(camera.eye);
    // The buffer must grow before upload, so that all of the list's instances fit.
    instances.reserve_for(device(), list);
    instances.upload(queue(), list, origin);
    frame::Camera relative = camera;
    relative.eye -= origin;
    relative.target -= origin;
    const glm::mat4 view_proj = relative.proj(float(width) / float(height)) * relative.view();
    // The pass matrix is written before encoding, so the submitted pass reads this frame's
    // view_proj.
    queue().write_buffer(pass_uniform, 0, std::as_bytes(std::span(&view_proj, 1)));
    CommandEncoder encoder = device().create_command_encoder("frame");
    const std::array<RenderPassColorAttachment, 1> colors = {{{color_view, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 1}}}};
    {
      // Main and shadow passes use the same targets, with colour cleared to black and depth to 0.
      // The shadow flag picks which list draw_scene draws.
      RenderPass pass = encoder.begin_render_pass(
          {shadow ? "shadow" : "main", colors, RenderPassDepthStencilAttachment{depth_view, LoadOp::Clear, StoreOp::Store, 0.0F}});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, pass_group);
      renderer::draw_scene(pass, meshes, instances.buffer, list, shadow);
    }
    // Submitted before returning, so read_and_save can read this frame.
    queue().submit(encoder.finish());
  }

  renderer::SceneMeshes meshes;
  renderer::InstanceBuffer instances;
  Buffer pass_uniform;
  BindGroup pass_group;
  RenderPipeline pipeline;
  Texture color;
  Texture depth;
  TextureView color_view;
  TextureView depth_view;
};

// The model matrix translates to `at`, then scales uniformly by `size`. The same matrix is passed
// for both matrix arguments of make.
DrawInstance solid(glm::vec3 at, float size, glm::vec3 rgb) {
  const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0F), at), glm::vec3(size));
  return DrawInstance::make(model, model, renderer::InstanceLook{rgb});
}

// Far from the world origin, so that camera-relative rendering matters.
const frame::Camera camera{{1000, 0, 10}, {1000, 0, 0}, 1.0F, 0.1F, 100.0F};

// The main list holds a red cube, a green sphere and a yellow liquid. The shadow list holds a blue
// cylinder and a magenta liquid.
TEST_F(SceneDraw, MainAndShadowListsDrawTheirOwnRanges) {
  DrawList list;
  list.push(MeshKind::Cube, solid({997, 0, 0}, 2, {1, 0, 0}));
  list.push(MeshKind::Sphere, solid({1003, 0, 0}, 2, {0, 1, 0}));
  list.push(MeshKind::Liquid, solid({1000, -3, 0}, 2, {1, 1, 0}));
  list.push_shadow(MeshKind::Cylinder, solid({1000, 0, 0}, 2, {0, 0, 1}));
  list.push_shadow(MeshKind::Liquid, solid({997, 0, 0}, 2, {1, 0, 1}));
  ASSERT_EQ(instances.capacity, 4U);

  draw_frame(list, camera, false);
  // Three main plus two shadow instances outgrow the four records, and the capacity becomes 8.
  EXPECT_EQ(instances.capacity, 8U) << "five instances outgrow four records";
  // The camera sees 10 m away a half-height of 10 tan(0.5) = 5.46 m and a half-width of 7.28 m.
  const auto pixel_of = [](float x, float y) {
    return std::pair{static_cast<std::uint32_t>((0.5F + 0.5F * x / 7.2835F) * width),
                     static_cast<std::uint32_t>((0.5F - 0.5F * y / 5.4630F) * height)};
  };
  const TextureImage main = read_and_save(color, "scene_main_lists");
  const auto texel_at = [&](const TextureImage& image, float x, float y) {
    const auto [px, py] = pixel_of(x, y);
    return rgba8_at(image, px, py);
  };
  const Rgba8 left = texel_at(main, -3, 0);
  const Rgba8 right = texel_at(main, 3, 0);
  const Rgba8 middle = texel_at(main, 0, 0);
  const Rgba8 below = texel_at(main, 0, -3);
  EXPECT_GT(left.r, 150);
  EXPECT_EQ(left.g, 0);
  EXPECT_GT(right.g, 150);
  EXPECT_EQ(right.r, 0);
  // The centre stays black in the main pass because the cylinder is only in the shadow list.
  EXPECT_EQ(middle, (Rgba8{0, 0, 0, 255})) << "the cylinder is only a shadow caster";
  EXPECT_GT(below.r, 150);
  EXPECT_GT(below.g, 150) << "the liquid is drawn in the main pass";

  // The shadow pass shows the cylinder, while the shadow-list liquid at x = −3 is not drawn.
  draw_frame(list, camera, true);
  const TextureImage shadow = read_and_save(color, "scene_shadow_lists");
  EXPECT_GT(texel_at(shadow, 0, 0).b, 150) << "shadow cylinder";
  EXPECT_EQ(texel_at(shadow, -3, 0), (Rgba8{0, 0, 0, 255})) << "liquids cast no shadow";
}

// Each frame holds 300 main instances cycling over five mesh kinds in a 20-wide grid, 150 shadow
// instances and one light. Height varies with frame % 3, so every upload changes.
TEST_F(SceneDraw, WarmFramesAllocateNothing) {
  DrawList list;
  const auto fill = [&](int frame) {
    list.clear();
    for (int i = 0; i < 300; ++i) {
      const auto kind = static_cast<MeshKind>(i % 5);
      list.push(kind, solid({990.0F + float(i % 20), float(frame % 3), -float(i / 20)}, 0.5F, {1, 1, 1}));
      if (i % 2 == 0) list.push_shadow(kind, solid({990.0F + float(i % 20), 0, -float(i / 20)}, 0.5F, {1, 1, 1}));
    }
    list.push_light({{1000, 3, 0}, {1, 1, 1}, 10});
  };
  // Warm: lists, staging and instance buffer reach their sizes; the driver compiles its variants.
  for (int frame = 0; frame < 2; ++frame) {
    fill(frame);
    draw_frame(list, camera, false);
    draw_frame(list, camera, true);
  }
  const std::uint32_t warm_capacity = instances.capacity;
  // Three measured frames must allocate nothing and leave the instance capacity unchanged.
  const auto use = vexa_heap_count::heap_use_of([&] {
    for (int frame = 2; frame < 5; ++frame) {
      fill(frame);
      draw_frame(list, camera, false);
      draw_frame(list, camera, true);
    }
  });
  EXPECT_EQ(use.allocations, 0U);
  EXPECT_EQ(instances.capacity, warm_capacity);
  read_and_save(color, "scene_many_instances_shadow");
}

}  // namespace
}  // namespace vexa_render::test
