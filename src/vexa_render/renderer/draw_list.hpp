#pragma once
// The per-frame draw input: instances of the five built-in meshes for the
// camera and for the sun shadows, and the point lights. The shell keeps one
// DrawList for the program's life and clears it each frame, so its lists keep
// their capacity and a steady scene allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "vexa_render/frame/light.hpp"

namespace vexa_render::renderer {

// The index selects lists and meshes.
enum class MeshKind : std::uint8_t { Cube = 0, Capsule = 1, Sphere = 2, Cylinder = 3, Liquid = 4 };

inline constexpr std::size_t mesh_kind_count = 5;
inline constexpr std::array<MeshKind, mesh_kind_count> mesh_kinds = {
    MeshKind::Cube, MeshKind::Capsule, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Liquid};

constexpr std::size_t index_of(MeshKind kind) { return static_cast<std::size_t>(kind); }

// The surface an instance is drawn with.
struct InstanceLook {
  glm::vec3 color{1.0F};  // linear RGB
  float roughness = 1.0F;
  float metallic = 0.0F;
  float emissive = 0.0F;
  float opacity = 1.0F;
  float waves = 0.0F;  // liquid wave height, 0 for everything else
  bool checker = false;
};

// One element of the "instances" vertex buffer (stride 176, per instance,
// shader locations 2 to 12: one vec4 per location).
struct DrawInstance {
  glm::mat4 model{1.0F};       // column 3 holds the translation
  glm::vec4 color{0.0F};       // linear rgb, a = roughness
  glm::vec4 material{0.0F};    // metallic, emissive, checker 1/0, opacity 0..1
  glm::mat4 prev_model{1.0F};  // last frame's model, for motion vectors
  glm::vec4 extra{0.0F};       // x = wave height, y z w = 0

  static DrawInstance make(const glm::mat4& model, const glm::mat4& prev_model, const InstanceLook& look);
  // A copy with `origin` taken off both translations.
  DrawInstance relative_to(glm::vec3 origin) const;
};

// Inline: the landscape and the world draw list make tens of thousands a
// frame, and built in place they skip a copy each.
inline DrawInstance DrawInstance::make(const glm::mat4& model, const glm::mat4& prev_model, const InstanceLook& look) {
  DrawInstance instance;
  instance.model = model;
  instance.prev_model = prev_model;
  instance.color = glm::vec4(look.color, look.roughness);
  // Within 0..1; NaN passes through as it would through std::clamp.
  const float opacity = look.opacity < 0.0F ? 0.0F : (look.opacity > 1.0F ? 1.0F : look.opacity);
  instance.material = glm::vec4(look.metallic, look.emissive, look.checker ? 1.0F : 0.0F, opacity);
  instance.extra = glm::vec4(look.waves, 0.0F, 0.0F, 0.0F);
  return instance;
}

static_assert(sizeof(DrawInstance) == 176);
static_assert(offsetof(DrawInstance, color) == 64);
static_assert(offsetof(DrawInstance, material) == 80);
static_assert(offsetof(DrawInstance, prev_model) == 96);
static_assert(offsetof(DrawInstance, extra) == 160);

struct DrawList {
  std::array<std::vector<DrawInstance>, mesh_kind_count> main;    // what the camera sees
  std::array<std::vector<DrawInstance>, mesh_kind_count> shadow;  // what casts sun shadows
  std::vector<frame::PointLight> lights;

  void push(MeshKind kind, const DrawInstance& instance) { main[index_of(kind)].push_back(instance); }
  void push_shadow(MeshKind kind, const DrawInstance& instance) { shadow[index_of(kind)].push_back(instance); }
  void push_light(const frame::PointLight& light) { lights.push_back(light); }
  // Empties every list and keeps its capacity.
  void clear();
  // Main instances over all kinds.
  std::size_t len() const;
  // Shadow-caster instances over all kinds.
  std::size_t shadow_len() const;
};

}  // namespace vexa_render::renderer
