#include "vexa_client/view/world_draw_list.hpp"

#include <algorithm>
#include <glm/geometric.hpp>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::view {
namespace {

using vexa_render::renderer::DrawInstance;
using vexa_render::renderer::InstanceLook;
using vexa_render::renderer::MeshKind;

struct Tests {
  const vexa_render::renderer::Culling& culling;
  glm::vec3 eye;

  bool in_view(glm::vec3 centre, float radius) const {
    return culling.frustum.contains_sphere(centre, radius) &&
           radius / std::max(glm::distance(eye, centre), 0.1F) > smallest_drawn_fraction;
  }
  bool in_shadow_range(glm::vec3 centre, float radius) const {
    return glm::distance(culling.centre, centre) <= radius + culling.radius;
  }
};

}  // namespace

void fill_world_draw_list(vexa_render::renderer::DrawList& list, WorldDrawState& state, const WorldFrame& frame) {
  list.clear();
  state.models_now.clear();
  const Tests tests{frame.culling, frame.eye};

  const std::pair<std::uint64_t, std::uint64_t> version{frame.world, frame.simulation.landscape_generation};
  if (state.landscape_version != version) {
    state.landscape_cache.clear();
    auto keep = [&](const game::LandscapeItem& item) { state.landscape_cache.push_back(item); };
    game::landscape_visuals(frame.simulation, keep);
    state.landscape_version = version;
  }
  for (const game::LandscapeItem& item : state.landscape_cache) {
    const bool coarse = item.tier == game::LandscapeTier::Coarse;
    if (coarse && glm::distance(frame.eye, item.centre) - item.radius < coarse_near_limit) continue;
    if (tests.in_view(item.centre, item.radius)) list.push(item.mesh, item.instance);
    if (!coarse && tests.in_shadow_range(item.centre, item.radius)) list.push_shadow(item.mesh, item.instance);
  }

  for (const game::Visual& visual : frame.visuals) {
    const bool own = frame.own_character == visual.owner;
    if (own && frame.first_person) continue;
    const glm::mat4 model = visual.transform.matrix();
    const glm::vec3 centre = vexa_core::to_glm(visual.transform.translation);
    const float radius = 0.5F * glm::length(vexa_core::to_glm(visual.transform.scale));
    const float opacity = own ? std::clamp((glm::distance(frame.eye, centre) - 1.2F) / 2.3F, 0.1F, 1.0F) : 1.0F;

    glm::vec3 colour = vexa_core::to_glm(visual.primitive.color);
    float glow = visual.primitive.material.emissive;
    if (const auto flash = state.flashes.find(visual.owner); flash != state.flashes.end()) {
      const float f = std::clamp(flash->second.first / flash_seconds, 0.0F, 1.0F);
      colour = colour * (1.0F - f) + vexa_core::to_glm(flash->second.second) * f;
      glow = std::max(glow, 3.0F * f);
    } else if (state.highlights.contains(visual.owner)) {
      glow = std::max(glow, 1.5F);
    }
    InstanceLook look{colour, visual.primitive.material.roughness, visual.primitive.material.metallic, glow, opacity, 0.0F,
                      visual.primitive.material.checker};
    MeshKind mesh = game::mesh_for(visual.primitive.shape);
    if (visual.liquid) {
      look.emissive = visual.liquid->glow;
      look.opacity = visual.liquid->alpha;
      look.waves = visual.liquid->waves;
      mesh = MeshKind::Liquid;
    }

    const std::uint64_t key = game::piece_key(visual);
    const auto previous = state.models_prev.find(key);
    const DrawInstance instance = DrawInstance::make(model, previous == state.models_prev.end() ? model : previous->second, look);
    state.models_now[key] = model;
    if (tests.in_view(centre, radius)) list.push(mesh, instance);
    if (tests.in_shadow_range(centre, radius)) list.push_shadow(mesh, instance);
    const float own_glow = visual.primitive.material.emissive;
    if (own_glow > 0.0F) list.push_light({centre, vexa_core::to_glm(visual.primitive.color) * own_glow * 2.5F, 8.0F});
  }
}

}  // namespace vexa_client::view
