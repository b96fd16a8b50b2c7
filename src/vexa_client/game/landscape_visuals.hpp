#pragma once
// The static scenery as ready-made renderer instances, built only when the
// landscape changes and culled by the frame driver every frame. Three tiers:
// chunks loaded into the simulation, chunks the server sends only to be seen,
// and the coarse list of far objects.

#include <cstdint>
#include <type_traits>
#include <utility>

#include <glm/vec3.hpp>

#include "vexa_core/world/primitive.hpp"
#include "vexa_render/renderer/draw_list.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_game::landscape {
struct LandscapeObject;
}

namespace vexa_client::game {

enum class LandscapeTier : std::uint8_t { Loaded = 0, ViewOnly = 1, Coarse = 2 };

struct LandscapeItem {
  vexa_render::renderer::DrawInstance instance;  // previous model = model
  glm::vec3 centre{0.0F};                        // the object's translation
  float radius = 0.0F;                           // half the length of its size
  vexa_render::renderer::MeshKind mesh = vexa_render::renderer::MeshKind::Cube;
  LandscapeTier tier = LandscapeTier::Loaded;
};

// The mesh that draws a shape.
constexpr vexa_render::renderer::MeshKind mesh_for(vexa_core::world::Shape shape) {
  using vexa_core::world::Shape;
  using vexa_render::renderer::MeshKind;
  switch (shape) {
    case Shape::Cube: return MeshKind::Cube;
    case Shape::Sphere: return MeshKind::Sphere;
    case Shape::Cylinder: return MeshKind::Cylinder;
    case Shape::Capsule: return MeshKind::Capsule;
  }
  return MeshKind::Cube;
}

// A receiver of items that does not own its callable: any callable taking a
// const LandscapeItem& binds to it for the length of one call.
class LandscapeSink {
 public:
  template <class F>
    requires std::is_invocable_v<F&, const LandscapeItem&> && (!std::is_same_v<std::remove_cvref_t<F>, LandscapeSink>)
  LandscapeSink(F& receiver)  // NOLINT: binding a callable is the point
      : context_(&receiver), call_([](void* context, const LandscapeItem& item) { (*static_cast<F*>(context))(item); }) {}

  void operator()(const LandscapeItem& item) const { call_(context_, item); }

 private:
  void* context_;
  void (*call_)(void*, const LandscapeItem&);
};

// The item of one landscape object, with an optional replacement colour.
LandscapeItem landscape_item(const vexa_game::landscape::LandscapeObject& object, const vexa_core::Rgb* colour,
                             LandscapeTier tier);

// Emits every landscape object to be drawn, loaded tier first, then
// view-only chunks that are not also loaded, then the coarse list.
void landscape_visuals(const vexa_sim::Simulation& simulation, LandscapeSink sink);

}  // namespace vexa_client::game
