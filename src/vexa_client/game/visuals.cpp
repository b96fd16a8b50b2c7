// The free helpers of the world visuals: a vehicle's drawn pose, a seat's
// place, rigs as looks and named poses at a clock.

#include "vexa_client/game/visuals.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "vexa_client/game/prediction.hpp"
#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_client::game {

using vexa_core::Vec3;
using vexa_core::character::Rig;
using vexa_core::world::Transform;

// Three cases, tried in turn: no simulation pose gives none, the vehicle the own player drives is
// rebuilt from the prediction, and any other vehicle takes the interpolated pose ahead of the
// simulation's.
std::optional<Transform> vehicle_drawn_pose(const vexa_sim::Simulation& simulation, NetId vehicle,
                                            std::optional<PlayerId> own_id, std::optional<Vec3> own_position,
                                            const Interpolation* interpolation) {
  const std::optional<Transform> pose = simulation.vehicle_pose(vehicle);
  if (!pose) return std::nullopt;
  if (own_id && simulation.driver_of(vehicle) == own_id) {
    // The own vehicle follows the own prediction, not the delayed snapshots.
    if (!own_position) return std::nullopt;
    const auto state = simulation.player_state(*own_id);
    // With no own state the vehicle faces yaw 0. The rotation is about the up axis only, so a
    // driven vehicle's own pitch and roll are not drawn, and only its scale is kept from the
    // simulation's pose.
    const float yaw = state ? state->second.heading : 0.0F;
    Transform drawn;
    drawn.translation = *own_position;
    drawn.rotation = vexa_core::from_glm(glm::angleAxis(yaw, glm::vec3(0.0F, 1.0F, 0.0F)));
    drawn.scale = pose->scale;
    return drawn;
  }
  if (interpolation != nullptr) {
    // An interpolation that does not hold the vehicle falls through to the simulation's pose.
    if (auto moved = interpolation->moved(vehicle)) return moved;
  }
  return pose;
}

std::optional<Vec3> seat_world(const vexa_sim::Simulation& simulation, NetId vehicle, std::uint8_t seat,
                               const Transform& vehicle_pose, const character::LookView& rider) {
  const auto offset = simulation.seat_offset(vehicle, seat);
  if (!offset) return std::nullopt;
  // The vehicle's scale does not apply to its seats.
  const glm::vec3 placed = vexa_core::to_glm(vehicle_pose.translation) +
                           vexa_core::to_glm(vehicle_pose.rotation) * vexa_core::to_glm(offset->first) +
                           glm::vec3(0.0F, character::seat_lift(rider), 0.0F);
  return vexa_core::from_glm(placed);
}

std::optional<vexa_core::character::CharacterLook> rig_look(const vexa_sim::Simulation& simulation,
                                                            std::string_view name) {
  // With a game loaded, only its rig_named is asked; Rig::builtin is tried only when no game is
  // loaded.
  std::optional<Rig> rig = simulation.game ? simulation.game->rig_named(name) : Rig::builtin(name);
  if (!rig) return std::nullopt;
  vexa_core::character::CharacterLook look;
  look.rig = std::move(*rig);
  return look;
}

std::optional<vexa_core::character::JointPose> resolve_pose(
    const vexa_sim::Simulation& simulation, double clock,
    std::optional<std::pair<std::string_view, std::uint64_t>> pose) {
  if (!pose) return std::nullopt;
  // Seconds since the pose's start tick, floored at zero, so a start tick still ahead of the clock
  // plays the pose from its beginning.
  const auto seconds = static_cast<float>(std::max(vexa_core::time::seconds_from_clock(clock - static_cast<double>(pose->second)), 0.0));
  // Built-in poses are tried first, so a game pose that shares a built-in's name is never reached;
  // game poses take no time argument and stay still.
  if (auto built_in = vexa_core::character::builtin_pose(pose->first, seconds)) return built_in;
  if (!simulation.game) return std::nullopt;
  const auto found = simulation.game->poses.find(pose->first);
  return found == simulation.game->poses.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace vexa_client::game
