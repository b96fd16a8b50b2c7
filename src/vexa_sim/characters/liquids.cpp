// Finding the liquid around a body, and the queries of a player's liquid and
// breath.

#include <algorithm>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

// How far above a surface the lowest point of a body may be and still count as
// touching the liquid.
inline constexpr float liquid_reach = 0.1F;

// Finds the liquid that a body of this scale at this position is in at the given tick, and how
// deep it is in. reach is the scaled half height, so the body spans position.y ± reach.
Medium Simulation::medium_at(const vexa_core::body::BodyParams& body, float scale, Vec3 position,
                             std::uint64_t at_tick) const {
  const float reach = scale * body.collider.vertical_half_extent();
  const game::RuntimeObject* winner = nullptr;
  float winner_top = 0.0F;
  for (const game::RuntimeObject& object : runtime.objects) {
    if (object.removed || !object.liquid) continue;
    const Vec3 centre = object.position_at(at_tick);
    const Vec3 half = object.placement.scale * 0.5F;
    // Only objects whose x–z footprint contains the position count; height is checked next.
    if (!(std::abs(position.x - centre.x) <= half.x && std::abs(position.z - centre.z) <= half.z)) continue;
    const float top = centre.y + half.y;
    const float bottom = centre.y - half.y;
    // An object is skipped when the body's lowest point is more than liquid_reach above its top,
    // or the body's highest point is below its bottom.
    if (position.y - reach - liquid_reach > top || position.y + reach < bottom) continue;
    // The highest surface wins; on equal tops the earlier object stays.
    if (winner == nullptr || top > winner_top) {
      winner = &object;
      winner_top = top;
    }
  }
  Medium medium;
  // With no liquid, the default Medium is returned as it was built.
  if (winner == nullptr) return medium;
  medium.surface = winner_top;
  // This is the share of the body's height under the surface. With reach 1, y 5 and top 5.5 it is
  // (5.5 − 4) / 2 = 0.75. The 0.001 floor keeps a zero-height body from dividing by zero.
  medium.fraction = std::clamp((winner_top - (position.y - reach)) / std::max(2.0F * reach, 0.001F), 0.0F, 1.0F);
  medium.liquid = vexa_physics::MediumLiquid{winner->net_id, *winner->liquid};
  return medium;
}

// Gives the name of the liquid object stored for the player, or none when the player is unknown or
// has no liquid recorded.
std::optional<std::string> Simulation::liquid_of(PlayerId player) const {
  auto* info = runtime.known_player(player);
  if (info == nullptr || !info->liquid) return std::nullopt;
  return name_of(*info->liquid);
}

const vexa_core::liquid::LiquidParams* Simulation::liquid_of_object(NetId id) const {
  const auto index = runtime.live_by_net_id(id);
  if (!index || !runtime.objects[*index].liquid) return nullptr;
  return &*runtime.objects[*index].liquid;
}

// Unlike medium_at, this returns the first live liquid object that contains the point at the
// current tick, not the one with the highest surface.
const vexa_core::liquid::LiquidParams* Simulation::liquid_at_point(Vec3 point) const {
  for (const game::RuntimeObject& object : runtime.objects) {
    if (!object.removed && object.liquid && object.contains_point(point, tick)) return &*object.liquid;
  }
  return nullptr;
}

std::optional<std::pair<float, float>> Simulation::breath_of(PlayerId player) const {
  auto* info = runtime.known_player(player);
  if (info == nullptr || !info->liquid) return std::nullopt;
  const vexa_core::liquid::LiquidParams* liquid = liquid_of_object(*info->liquid);
  if (liquid == nullptr) return std::nullopt;
  // A per-player limit from set_breath overrides the liquid's own breath. A zero, negative or NaN
  // allowance means no breath is reported.
  const float allowance = info->breath_limit.value_or(liquid->breath);
  if (!(allowance > 0.0F)) return std::nullopt;
  return std::pair{info->breath, allowance};
}

void Simulation::set_breath(PlayerId player, std::optional<float> limit) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return;
  info->breath_limit = limit;
  // Breath is cut down to a new limit and raised to at least half of it: with limit 4, breath 10
  // becomes 4 and breath 1 becomes 2. Clearing the limit leaves breath as it was.
  if (limit) info->breath = std::max(std::min(info->breath, *limit), *limit / 2.0F);
}

}  // namespace vexa_sim
