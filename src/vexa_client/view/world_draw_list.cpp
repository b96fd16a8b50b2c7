/*
 * Builds each frame's draw list from two sources. Landscape items are cached in WorldDrawState
 * until the world id or landscape generation changes; the frame's visuals are tinted, culled and
 * given last frame's model matrix. MotionHistory pairs each piece's matrix with the one recorded
 * the frame before: fill_world_draw_list looks entries up and records new ones, and
 * WorldDrawState::end_frame must run after rendering so this frame's records become the previous
 * ones.
 */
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
    // Screen-size cull: a sphere of radius 1 at distance 1000 gives 0.001, under the 0.0015 floor,
    // so it is dropped; the distance is floored at 0.1 so an eye at the centre does not divide by
    // zero.
    return culling.frustum.contains_sphere(centre, radius) &&
           radius / std::max(glm::distance(eye, centre), 0.1F) > smallest_drawn_fraction;
  }
  bool in_shadow_range(glm::vec3 centre, float radius) const {
    // A sphere counts when its centre is no farther from the caster sphere's centre than the two
    // radii together.
    return glm::distance(culling.centre, centre) <= radius + culling.radius;
  }
};

}  // namespace

const glm::mat4* MotionHistory::find_previous(std::uint64_t key) const {
  const auto after = std::upper_bound(previous.begin(), previous.end(), key,
                                      [](std::uint64_t wanted, const Entry& entry) { return wanted < entry.key; });
  // upper_bound finds the first entry with a larger key, so the one before it is the last with
  // this key, which the order tie-break makes the latest recorded.
  if (after == previous.begin() || std::prev(after)->key != key) return nullptr;
  return &std::prev(after)->model;
}

void MotionHistory::end_frame() {
  // The order breaks ties (a stable sort would take a heap buffer every frame).
  std::sort(current.begin(), current.end(),
            [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
  // Swapping keeps both vectors' capacity, so the next frame appends without allocating.
  std::swap(previous, current);
  current.clear();
}

void fill_world_draw_list(vexa_render::renderer::DrawList& list, WorldDrawState& state, const WorldFrame& frame) {
  list.clear();
  state.motion.current.clear();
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
    // Coarse items within the limit of the eye are dropped entirely, and coarse items never cast
    // shadows.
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
    // The own character fades with distance: 3 m gives (3 - 1.2) / 2.3 ≈ 0.78, anything nearer
    // than about 1.43 m stays at 0.1, and from 3.5 m it is opaque.
    const float opacity = own ? std::clamp((glm::distance(frame.eye, centre) - 1.2F) / 2.3F, 0.1F, 1.0F) : 1.0F;

    glm::vec3 colour = vexa_core::to_glm(visual.primitive.color);
    float glow = visual.primitive.material.emissive;
    if (const auto flash = state.flashes.find(visual.owner); flash != state.flashes.end()) {
      // A flash with 0.2 s left gives f = 0.5: the colour is halfway to the flash colour and the
      // glow at least 1.5; a flash takes the place of any highlight.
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
    const glm::mat4* previous = state.motion.find_previous(key);
    // A piece with no entry last frame uses its current matrix as the previous one, so it shows no
    // motion.
    const DrawInstance instance = DrawInstance::make(model, previous == nullptr ? model : *previous, look);
    state.motion.record(key, model);
    if (tests.in_view(centre, radius)) list.push(mesh, instance);
    if (tests.in_shadow_range(centre, radius)) list.push_shadow(mesh, instance);
    const float own_glow = visual.primitive.material.emissive;
    if (own_glow > 0.0F) list.push_light({centre, vexa_core::to_glm(visual.primitive.color) * own_glow * 2.5F, 8.0F});
  }
}

}  // namespace vexa_client::view
