#pragma once
// The world as a flat list of drawable pieces: plain objects, liquid volumes,
// every part of every posed character and rigged object, and held items; with
// the free helpers the world visuals and the game view share (a vehicle's drawn
// pose, a seat's place, rigs as looks, named poses). The builder that keeps the
// animation memory is WorldVisuals (world_visuals.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa_client/character/posing.hpp"
#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/transform.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_client::game {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;

// The part number of a held item; rig parts count 0, 1, 2, ... from the first.
inline constexpr std::uint8_t held_item_part = 0xFF;

// One drawable piece of the world.
struct Visual {
  std::optional<vexa_core::liquid::LiquidLook> liquid;  // present for a liquid volume
  vexa_core::world::Primitive primitive;
  NetId owner;               // the object it belongs to, whole (never masked)
  std::uint8_t part = 0;     // which piece of the owner: rig part number, or held_item_part
  vexa_core::world::Transform transform;  // the scale is the primitive's size

  friend bool operator==(const Visual&, const Visual&) = default;
};

// A key for per-piece maps (previous model matrices and the like). The part
// stands beside the whole id, so objects whose ids differ above bit 24 never
// share a key, as they did when the part was packed into the id's high bits.
constexpr std::uint64_t piece_key(NetId owner, std::uint8_t part) {
  return (std::uint64_t{owner.value} << 8U) | part;
}
constexpr std::uint64_t piece_key(const Visual& visual) { return piece_key(visual.owner, visual.part); }

struct Interpolation;

// A rig as a look (scale 1, neutral face, nothing worn): the running game's
// rig of that name, else the built-in one; none when neither exists.
std::optional<vexa_core::character::CharacterLook> rig_look(const vexa_sim::Simulation& simulation,
                                                            std::string_view name);

// The joint pose of a (pose name, start tick) at `clock` ticks: a built-in
// animated pose, else the game's own pose of that name; none otherwise.
std::optional<vexa_core::character::JointPose> resolve_pose(
    const vexa_sim::Simulation& simulation, double clock,
    std::optional<std::pair<std::string_view, std::uint64_t>> pose);

// The pose to draw a vehicle with: the simulation's, or the snapshots' at the
// render tick when an interpolation holds the vehicle; the vehicle the own
// player drives stands at `own_position` (none → none), turned by the own
// heading, so it follows the prediction at once.
std::optional<vexa_core::world::Transform> vehicle_drawn_pose(const vexa_sim::Simulation& simulation, NetId vehicle,
                                                              std::optional<PlayerId> own_id,
                                                              std::optional<vexa_core::Vec3> own_position,
                                                              const Interpolation* interpolation);

// Where a rider of that seat sits: the seat's offset turned with the drawn
// vehicle, raised by the rider's seat lift; none when the seat is unknown.
std::optional<vexa_core::Vec3> seat_world(const vexa_sim::Simulation& simulation, NetId vehicle, std::uint8_t seat,
                                          const vexa_core::world::Transform& vehicle_pose,
                                          const character::LookView& rider);

}  // namespace vexa_client::game
