#pragma once
// A small scene for the pass tests and the pass benchmark: a floor, a box
// floating above it, two walls meeting in a corner, a sphere, a metal pillar
// and a point light, seen from above at an angle under a high sun.

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "vexa_render/frame/camera.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_render::test {

inline const glm::vec3 day_sun = glm::normalize(glm::vec3(0.62F, 0.95F, -0.48F));

// The floating box: 2 × 1 × 2 with its bottom 2 m above the floor.
inline constexpr glm::vec3 box_centre{-4.0F, 2.5F, 0.0F};
// The inner corner of the two walls on the floor.
inline constexpr glm::vec3 wall_corner{4.0F, 0.0F, -3.0F};

inline frame::Camera reference_camera() {
  return {.eye = {0.0F, 9.0F, 11.0F}, .target = {0.0F, 0.0F, -1.0F}, .fov_y = 1.0F, .near = 0.1F, .far = 500.0F};
}

inline void add_box(renderer::DrawList& list, renderer::MeshKind kind, glm::vec3 centre, glm::vec3 size,
                    const renderer::InstanceLook& look, bool casts_shadow = true) {
  const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0F), centre), size);
  const renderer::DrawInstance instance = renderer::DrawInstance::make(model, model, look);
  list.push(kind, instance);
  if (casts_shadow) list.push_shadow(kind, instance);
}

inline renderer::DrawList reference_scene() {
  using renderer::MeshKind;
  renderer::DrawList list;
  add_box(list, MeshKind::Cube, {0.0F, -0.5F, 0.0F}, {40.0F, 1.0F, 40.0F},
          {.color = {0.35F, 0.45F, 0.3F}, .roughness = 0.9F, .checker = true});
  add_box(list, MeshKind::Cube, box_centre, {2.0F, 1.0F, 2.0F}, {.color = {0.8F, 0.3F, 0.2F}, .roughness = 0.5F});
  // Walls along -x and along +z from the corner, 2 m high, 0.4 m thick, the
  // inside of the corner facing the camera.
  const renderer::InstanceLook wall{.color = {0.7F, 0.7F, 0.65F}, .roughness = 0.8F};
  add_box(list, MeshKind::Cube, wall_corner + glm::vec3(-1.5F, 1.0F, -0.2F), {3.0F, 2.0F, 0.4F}, wall);
  add_box(list, MeshKind::Cube, wall_corner + glm::vec3(0.2F, 1.0F, 1.5F), {0.4F, 2.0F, 3.0F}, wall);
  add_box(list, MeshKind::Sphere, {0.0F, 1.0F, 3.0F}, glm::vec3(2.0F),
          {.color = {0.2F, 0.4F, 0.9F}, .roughness = 0.3F});
  add_box(list, MeshKind::Cylinder, {-1.5F, 1.5F, -5.0F}, {1.0F, 3.0F, 1.0F},
          {.color = {0.9F, 0.8F, 0.5F}, .roughness = 0.2F, .metallic = 1.0F});
  list.push_light({.position = {1.0F, 1.5F, 1.0F}, .color = {6.0F, 4.0F, 2.0F}, .radius = 6.0F});
  return list;
}

}  // namespace vexa_render::test
