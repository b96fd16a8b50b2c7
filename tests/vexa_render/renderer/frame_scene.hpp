#pragma once
// The scene of the whole-frame tests: ground, boxes, spheres, a capsule
// character, a liquid surface and a point light, seen over the horizon.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "../reference_scene.hpp"
#include "vexa_render/frame/camera.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_render::renderer::test {

constexpr std::uint32_t frame_width = 320;
constexpr std::uint32_t frame_height = 180;
// The box whose shadow is judged: 2 × 2 × 2 standing on the ground.
constexpr glm::vec3 shadow_box{3.0F, 1.0F, -1.0F};
constexpr glm::vec3 liquid_centre{-4.0F, 0.05F, 2.0F};
constexpr glm::vec3 open_ground{2.5F, 0.0F, 7.0F};
constexpr glm::vec2 text_at{12.0F, 150.0F};

inline frame::Camera scene_camera() {
  return {.eye = {0.0F, 4.0F, 12.0F}, .target = {0.0F, 1.0F, 0.0F}, .fov_y = 1.0F, .near = 0.1F, .far = 500.0F};
}

// Ground, boxes, spheres, a capsule character, a liquid surface and a point light.
inline DrawList scene() {
  using vexa_render::test::add_box;
  DrawList list;
  add_box(list, MeshKind::Cube, {0.0F, -0.5F, 0.0F}, {60.0F, 1.0F, 60.0F},
          {.color = {0.35F, 0.45F, 0.3F}, .roughness = 0.9F});
  add_box(list, MeshKind::Cube, shadow_box, glm::vec3(2.0F), {.color = {0.8F, 0.3F, 0.2F}, .roughness = 0.6F});
  add_box(list, MeshKind::Cube, {-6.0F, 0.5F, -6.0F}, glm::vec3(1.0F), {.color = {0.7F, 0.7F, 0.65F}});
  add_box(list, MeshKind::Sphere, {-1.5F, 0.75F, -3.0F}, glm::vec3(1.5F), {.color = {0.2F, 0.4F, 0.9F}, .roughness = 0.3F});
  add_box(list, MeshKind::Sphere, {6.0F, 0.5F, -5.0F}, glm::vec3(1.0F), {.color = {0.9F, 0.9F, 0.9F}, .metallic = 1.0F});
  add_box(list, MeshKind::Capsule, {0.5F, 1.0F, -1.0F}, glm::vec3(1.0F), {.color = {0.9F, 0.7F, 0.2F}, .roughness = 0.5F});
  add_box(list, MeshKind::Liquid, liquid_centre, {4.0F, 1.0F, 4.0F},
          {.color = {0.05F, 0.25F, 0.6F}, .roughness = 0.1F, .opacity = 0.8F, .waves = 0.05F}, false);
  list.push_light({.position = {-6.0F, 1.5F, -4.0F}, .color = {6.0F, 4.0F, 2.0F}, .radius = 5.0F});
  return list;
}

}  // namespace vexa_render::renderer::test
