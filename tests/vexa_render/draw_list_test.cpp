// The draw list, the instance record and its growth, and the draw plan: which
// instance ranges each pass draws, checked without a GPU.

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "vexa_render/renderer/draw_scene.hpp"
#include "vexa_render/renderer/gpu_mesh.hpp"
#include "vexa_render/renderer/instances.hpp"

namespace vexa_render::renderer {
namespace {

// Builds a record whose current and previous model matrices are the same pure translation, with a
// default look, for tests that only count, order or place instances.
DrawInstance instance_at(glm::vec3 translation) {
  const glm::mat4 model = glm::translate(glm::mat4(1.0F), translation);
  return DrawInstance::make(model, model, InstanceLook{});
}

// The look's fields in order are colour rgb, colour alpha, two material values, opacity, the extra
// value and the checker flag, so each can be traced to one lane of the record.
TEST(DrawInstance, MakeFillsTheRecordAndClampsOpacity) {
  glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0F), {1, 2, 3}), {2, 2, 2});
  glm::mat4 previous = glm::translate(glm::mat4(1.0F), {0, 2, 3});
  const InstanceLook look{{0.1F, 0.2F, 0.3F}, 0.4F, 0.5F, 0.6F, 1.5F, 0.25F, true};
  const DrawInstance record = DrawInstance::make(model, previous, look);
  EXPECT_EQ(record.model, model);
  EXPECT_EQ(record.prev_model, previous);
  EXPECT_EQ(record.color, glm::vec4(0.1F, 0.2F, 0.3F, 0.4F));
  // The opacity of 1.5 is clamped to 1.0 in the third lane, and the checker flag becomes 1.0 in
  // the fourth; both colour and the first two material values pass through unchanged.
  EXPECT_EQ(record.material, glm::vec4(0.5F, 0.6F, 1.0F, 1.0F));
  EXPECT_EQ(record.extra, glm::vec4(0.25F, 0, 0, 0));

  InstanceLook faint = look;
  faint.opacity = -0.2F;
  faint.checker = false;
  // An opacity of -0.2 clamps up to 0.0, and checker = false gives 0.0, so the clamp works at both
  // ends of [0, 1].
  EXPECT_EQ(DrawInstance::make(model, previous, faint).material, glm::vec4(0.5F, 0.6F, 0.0F, 0.0F));

  // The record's bytes are the vertex layout: the colour's first float at byte 64.
  float color_r = 0.0F;
  // Byte 64 is just past the 64-byte model matrix, so the colour follows the model directly in
  // memory and the previous model lies after it; reordering the record's fields would break the
  // shader's vertex attributes.
  std::memcpy(&color_r, reinterpret_cast<const std::byte*>(&record) + 64, sizeof color_r);
  EXPECT_EQ(color_r, 0.1F);
}

// relative_to subtracts the origin from the translation column of both matrices: (300, 2, -500) -
// (256, 0, -512) gives (44, 2, 12), and the previous (299, 2, -501) gives (43, 2, 11), with w kept
// at 1.
TEST(DrawInstance, RelativeToMovesOnlyTheTranslations) {
  glm::mat4 model = glm::rotate(glm::mat4(1.0F), 0.7F, glm::vec3(0, 1, 0));
  model = glm::scale(model, {2, 3, 4});
  model[3] = glm::vec4(300, 2, -500, 1);
  glm::mat4 previous = model;
  previous[3] = glm::vec4(299, 2, -501, 1);
  const DrawInstance record = DrawInstance::make(model, previous, InstanceLook{{1, 0, 0}, 0.5F});
  const DrawInstance relative = record.relative_to({256, 0, -512});
  EXPECT_EQ(relative.model[3], glm::vec4(44, 2, 12, 1));
  EXPECT_EQ(relative.prev_model[3], glm::vec4(43, 2, 11, 1));
  // Columns 0 to 2 hold the rotation and scale, which must come through bit for bit, since only
  // column 3 is moved.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(relative.model[c], record.model[c]);
    EXPECT_EQ(relative.prev_model[c], record.prev_model[c]);
  }
  EXPECT_EQ(relative.color, record.color);
  EXPECT_EQ(relative.material, record.material);
  EXPECT_EQ(relative.extra, record.extra);
}

// len() counts only main-pass pushes (three cubes and one liquid make 4); shadow casters and
// lights are counted apart.
TEST(DrawList, CountsAndClearKeepsCapacity) {
  DrawList list;
  for (int i = 0; i < 3; ++i) list.push(MeshKind::Cube, instance_at({float(i), 0, 0}));
  list.push(MeshKind::Liquid, instance_at({}));
  list.push_shadow(MeshKind::Sphere, instance_at({}));
  list.push_light({{1, 2, 3}, {1, 1, 1}, 5});
  EXPECT_EQ(list.len(), 4U);
  EXPECT_EQ(list.shadow_len(), 1U);
  // The capacity is read before clear() so the test can show that clearing keeps the storage,
  // which lets a warm frame refill the list without allocating.
  const std::size_t cube_capacity = list.main[index_of(MeshKind::Cube)].capacity();
  list.clear();
  EXPECT_EQ(list.len(), 0U);
  EXPECT_EQ(list.shadow_len(), 0U);
  EXPECT_TRUE(list.lights.empty());
  EXPECT_EQ(list.main[index_of(MeshKind::Cube)].capacity(), cube_capacity);
}

// Each case pins the growth rule: the result is the smallest power of two that holds total but
// never below the current capacity, so 257 over 256 gives 512, 5 over 0 gives 8, 3 over 1024 stays
// 1024, and 0 over 0 stays 0.
TEST(InstanceCapacity, GrowsToPowersOfTwoAndNeverShrinks) {
  struct Case {
    std::uint32_t capacity;
    std::size_t total;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {256, 0, 256}, {256, 256, 256}, {256, 257, 512}, {512, 513, 1024},
      {1024, 3, 1024}, {0, 0, 0}, {0, 1, 1}, {0, 5, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grown_instance_capacity(c.capacity, c.total), c.expected)
        << "capacity " << c.capacity << ", total " << c.total;
  }
}

TEST(ScenePlan, MainAndShadowRangesFollowTheUploadOrder) {
  DrawList list;
  for (int i = 0; i < 3; ++i) list.push(MeshKind::Cube, instance_at({}));
  for (int i = 0; i < 2; ++i) list.push(MeshKind::Sphere, instance_at({}));
  for (int i = 0; i < 4; ++i) list.push_shadow(MeshKind::Cube, instance_at({}));
  list.push_shadow(MeshKind::Liquid, instance_at({}));

  // Kinds with no instances get no item; the main items follow the upload order, and each
  // first_instance is the running sum of the counts before it (3 cubes, so the spheres start at
  // 3).
  const ScenePlan main = plan_scene(list, false);
  ASSERT_EQ(main.count, 2U);
  EXPECT_EQ(main.items[0].kind, MeshKind::Cube);
  EXPECT_EQ(main.items[0].first_instance, 0U);
  EXPECT_EQ(main.items[0].instance_count, 3U);
  EXPECT_EQ(main.items[1].kind, MeshKind::Sphere);
  EXPECT_EQ(main.items[1].first_instance, 3U);
  EXPECT_EQ(main.items[1].instance_count, 2U);

  // Shadow casters start at len() = 5; the liquid caster is uploaded but never drawn.
  const ScenePlan shadow = plan_scene(list, true);
  ASSERT_EQ(shadow.count, 1U);
  EXPECT_EQ(shadow.items[0].kind, MeshKind::Cube);
  EXPECT_EQ(shadow.items[0].first_instance, 5U);
  EXPECT_EQ(shadow.items[0].instance_count, 4U);

  // An empty list plans no items for either pass, so no draw is issued with zero instances.
  EXPECT_EQ(plan_scene(DrawList{}, false).count, 0U);
  EXPECT_EQ(plan_scene(DrawList{}, true).count, 0U);
}

// The liquid is pushed first but planned last, and its first_instance of 2 shows its instances are
// uploaded after the single capsule and single cylinder, not in push order.
TEST(ScenePlan, LiquidsAreDrawnLastInTheMainPass) {
  DrawList list;
  list.push(MeshKind::Liquid, instance_at({}));
  list.push(MeshKind::Capsule, instance_at({}));
  list.push(MeshKind::Cylinder, instance_at({}));
  const ScenePlan plan = plan_scene(list, false);
  ASSERT_EQ(plan.count, 3U);
  EXPECT_EQ(plan.items[0].kind, MeshKind::Capsule);
  EXPECT_EQ(plan.items[1].kind, MeshKind::Cylinder);
  EXPECT_EQ(plan.items[2].kind, MeshKind::Liquid);
  EXPECT_EQ(plan.items[2].first_instance, 2U);
}

// Pins each kind's label and the size of its generated mesh; the cube's 24 vertices and 36 indices
// are 4 vertices and 2 triangles per face over 6 faces, and any change to the tessellation of the
// other shapes shows here.
TEST(MeshTable, KindsLabelsAndSizes) {
  struct Row {
    MeshKind kind;
    std::string_view label;
    std::size_t vertices;
    std::size_t indices;
  };
  const Row rows[] = {{MeshKind::Cube, "cube", 24, 36},
                      {MeshKind::Capsule, "capsule", 726, 4032},
                      {MeshKind::Sphere, "sphere", 325, 1728},
                      {MeshKind::Cylinder, "cylinder", 102, 288},
                      {MeshKind::Liquid, "liquid", 649, 3486}};
  for (const Row& row : rows) {
    EXPECT_EQ(mesh_label(row.kind), row.label);
    const auto mesh = build_mesh(row.kind);
    EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.label;
    EXPECT_EQ(mesh.indices.size(), row.indices) << row.label;
  }
}

}  // namespace
}  // namespace vexa_render::renderer
