#pragma once
// One live object of a running game: what it was built from, its identity in
// the world (NetId, entity, body, area) and the run-time state of its
// behaviours, with the geometry every stage asks of it.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/ecs/entity.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/math/yaw.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/region.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_game/file/material_def.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_physics/body.hpp"

namespace vexa_sim::game {

using vexa_game::validate::Behavior;

// The first behaviour of one kind; behaviour lists are short, a scan suffices.
template <class Kind>
const Kind* first_behavior(std::span<const Behavior> behaviors) {
  for (const Behavior& behavior : behaviors) {
    if (const auto* kind = std::get_if<Kind>(&behavior.value)) return kind;
  }
  return nullptr;
}

// A glide started by a script: `from` at start_tick, `to` from end_tick on.
struct ScriptedMove {
  std::uint64_t start_tick = 0;
  std::uint64_t end_tick = 0;
  vexa_core::Vec3 from;
  vexa_core::Vec3 to;
  friend bool operator==(const ScriptedMove&, const ScriptedMove&) = default;
};

// A door moving between open fractions (0 closed, 1 open) at 1/duration per tick.
struct DoorMotion {
  std::uint64_t start = 0;
  float from = 0.0F;
  float to = 0.0F;

  float fraction(std::uint64_t tick, std::uint32_t duration) const;
  friend bool operator==(const DoorMotion&, const DoorMotion&) = default;
};

struct LaunchState {
  std::optional<std::uint64_t> timer_at;
  std::optional<std::uint64_t> countdown_at;
  std::vector<vexa_core::world::PlayerId> queue;
  std::optional<std::uint32_t> running;
  // Players this zone sent to an own world who still stand in it: they stay in
  // this world, so they are queued again only after leaving and coming back.
  std::set<vexa_core::world::PlayerId> sent_away;
  friend bool operator==(const LaunchState&, const LaunchState&) = default;
};

struct VehicleState {
  std::vector<std::optional<vexa_core::world::PlayerId>> occupants;  // one per seat
  vexa_core::world::CharacterState state;
  friend bool operator==(const VehicleState&, const VehicleState&) = default;
};

// The character body that zone tests allow for: capsule radius and half height.
inline constexpr float character_radius = 0.4F;
inline constexpr float character_half_height = 0.9F;

struct RuntimeObject {
  std::optional<std::size_t> script;
  std::string name;
  std::vector<Behavior> behaviors;
  std::vector<std::string> tags;
  std::optional<std::string> rig;
  std::optional<vexa_core::liquid::LiquidParams> liquid;
  vexa_core::world::Region region;
  vexa_core::world::Transform placement;
  vexa_core::Rgb base_color;
  bool visible = true;
  vexa_game::file::BodyDef body_def = vexa_game::file::BodyDef::static_;
  bool from_file = false;
  vexa_core::world::NetId net_id;
  vexa_core::ecs::Entity entity;
  vexa_core::world::Scope scope = vexa_core::world::Scope::lobby();
  std::optional<vexa_physics::Body> body;
  std::optional<std::uint64_t> despawn_at;
  bool removed = false;
  std::optional<ScriptedMove> motion;
  DoorMotion door;
  std::optional<bool> shown;
  bool passable = false;
  std::optional<vexa_core::world::NetId> activates;
  std::optional<vexa_core::world::NetId> launch_button;
  std::optional<vexa_core::Vec3> last_position;
  std::optional<vexa_core::world::PlayerId> owner;
  std::set<vexa_core::world::PlayerId> players_inside;
  std::set<vexa_core::world::NetId> objects_inside;
  bool pressed = false;
  std::optional<LaunchState> launch;
  std::optional<VehicleState> vehicle;
  // Where the movers stage last put the object's body or entity; a mover at
  // rest (a shut door) is then not posed again, which spares the physics
  // world a broad-phase update per tick. Cleared whenever the body is replaced.
  std::optional<vexa_core::Vec3> posed_at;

  // Displacement from the placed translation at `tick`: a scripted move, else
  // the first platform or door behaviour; none for an object that stays put.
  std::optional<vexa_core::Vec3> mover_offset(std::uint64_t tick) const;
  vexa_core::Vec3 position_at(std::uint64_t tick) const;

  // A point of the world in the object's local space at `tick`.
  vexa_core::Vec3 to_local(vexa_core::Vec3 point, std::uint64_t tick) const;
  vexa_core::Vec3 half_extents() const;
  bool contains_point(vexa_core::Vec3 point, std::uint64_t tick) const;
  // A character centre, with margins for the character's body.
  bool contains(vexa_core::Vec3 centre, std::uint64_t tick) const;
  float distance(vexa_core::Vec3 point, std::uint64_t tick) const;
  // Slab test against the object's box; the distance in multiples of `direction`.
  std::pair<bool, float> ray_hit(vexa_core::Vec3 origin, vexa_core::Vec3 direction, std::uint64_t tick) const;
  static bool box_touches_character(const vexa_core::world::Transform& transform, vexa_core::Vec3 centre);
  // Where a character in a vehicle's way is put: beside the vehicle, across its
  // narrower horizontal room, on the side the point (or the push) leans to.
  static vexa_core::Vec3 push_out(const vexa_core::world::Transform& pose, vexa_core::Vec3 point,
                                  vexa_core::Vec3 velocity);

  const Behavior::Item* item() const { return first_behavior<Behavior::Item>(behaviors); }
  const Behavior::Button* button() const { return first_behavior<Behavior::Button>(behaviors); }
  const Behavior::Launcher* launcher_spec() const { return first_behavior<Behavior::Launcher>(behaviors); }
  const Behavior::Vehicle* vehicle_spec() const { return first_behavior<Behavior::Vehicle>(behaviors); }
  // The first item behaviour's hold style that is set, else one hand.
  vexa_core::world::HoldStyle hold() const;
  std::optional<std::uint32_t> door_duration() const;
  std::optional<vexa_core::world::PlayerId> driver() const;
  std::optional<std::size_t> free_seat() const;
  std::optional<vexa_core::world::Transform> vehicle_pose() const;
};

// The rotation about +Y of a placement: the yaw of its Y-X-Z Euler angles.
float yaw_of(vexa_core::Quat rotation);
using vexa_core::yaw_rotation;

// The record of a freshly spawned object.
RuntimeObject new_object(vexa_core::ecs::Entity entity, vexa_core::world::NetId id,
                         const vexa_game::validate::ObjectSpec& spec, std::optional<vexa_physics::Body> body,
                         bool from_file, vexa_core::world::Scope scope);

}  // namespace vexa_sim::game
