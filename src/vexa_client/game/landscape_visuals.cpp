/*
 * Turns the simulation's landscape into renderer instances, handing each to a sink instead of
 * building a list. `landscape_item` makes one instance from an object's transform, material and an
 * optional colour. `landscape_visuals` walks the loaded chunks, then the view-only far chunks,
 * then the coarse list, and checks the simulation's per-object overrides in the first two tiers to
 * hide or recolour objects.
 */
#include "vexa_client/game/landscape_visuals.hpp"

#include <glm/geometric.hpp>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {

LandscapeItem landscape_item(const vexa_game::landscape::LandscapeObject& object, const vexa_core::Rgb* colour,
                             LandscapeTier tier) {
  // The same matrix serves as model and previous model, so a static object shows no motion between
  // frames. The culling radius is half the size vector's length: size (2, 2, 1) has length 3, so
  // radius 1.5.
  const vexa_core::world::Transform transform{object.position, object.rotation, object.size};
  const glm::mat4 model = transform.matrix();
  const vexa_core::Rgb tint = colour != nullptr ? *colour : object.color;
  const vexa_render::renderer::InstanceLook look{vexa_core::to_glm(tint),
                                                 object.material.roughness,
                                                 object.material.metallic,
                                                 object.material.emissive,
                                                 1.0F,
                                                 0.0F,
                                                 object.material.checker};
  return LandscapeItem{vexa_render::renderer::DrawInstance::make(model, model, look),
                       vexa_core::to_glm(object.position),
                       0.5F * glm::length(vexa_core::to_glm(object.size)),
                       mesh_for(object.shape),
                       tier};
}

void landscape_visuals(const vexa_sim::Simulation& simulation, LandscapeSink sink) {
  const auto override_of = [&](const vexa_game::landscape::LandscapeObject& object) {
    return simulation.landscape_override(object.id);
  };
  // Points into the override's colour only when an override exists and sets one; otherwise null,
  // and the object's own colour is used.
  const auto colour_of = [](const vexa_sim::LandscapeOverride* change) {
    return change != nullptr && change->colour ? &*change->colour : nullptr;
  };

  if (simulation.landscape) {
    for (const auto& chunk : simulation.landscape->chunks()) {
      for (const auto& object : chunk.objects) {
        const vexa_sim::LandscapeOverride* change = override_of(object);
        // An override's visibility wins over the object's own flag; unset falls back to it.
        const bool drawn = change == nullptr ? object.visible
                                             : !change->removed && change->visible.value_or(object.visible);
        if (drawn) sink(landscape_item(object, colour_of(change), LandscapeTier::Loaded));
      }
    }
  }
  if (simulation.far) {
    for (const auto& chunk : simulation.far->chunks()) {
      // A far chunk whose key is also loaded was already emitted from the loaded tier, so it is
      // skipped to avoid drawing its objects twice.
      if (simulation.landscape && simulation.landscape->chunk(chunk.key) != nullptr) continue;
      for (const auto& object : chunk.objects) {
        const vexa_sim::LandscapeOverride* change = override_of(object);
        // The server sends view-only chunks to be seen: only an override hides them.
        if (change != nullptr && (change->removed || change->visible == false)) continue;
        sink(landscape_item(object, colour_of(change), LandscapeTier::ViewOnly));
      }
    }
  }
  if (simulation.coarse) {
    // Coarse objects take no override, so none is hidden or recoloured here.
    for (const auto& object : *simulation.coarse) sink(landscape_item(object, nullptr, LandscapeTier::Coarse));
  }
}

}  // namespace vexa_client::game
