// The vehicles stage of the tick: a driven vehicle follows its driver's
// character, an undriven one moves by itself, passengers ride at their seats,
// and players in the way of a fast vehicle are thrown aside.

#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/math/yaw.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::CharacterState;

// Slower than this a vehicle runs nobody over, m/s.
constexpr float run_over_speed = 3.0F;
// A run-over player is thrown up at least this fast, m/s.
constexpr float run_over_throw = 5.0F;

}  // namespace

void Simulation::sync_vehicles(std::uint64_t now) {
  auto& contacts = character_scratch_.contacts;
  contacts.clear();
  for (std::size_t index = 0; index < runtime.objects.size(); ++index) {
    game::RuntimeObject& object = runtime.objects[index];
    if (object.removed || !object.vehicle) continue;
    const auto driver = object.driver();
    const auto* spec = object.vehicle_spec();

    std::optional<CharacterState> moved;
    if (driver) {
      if (const auto slot = players.find(*driver); slot != players.end()) {
        if (const Character* character = world.entities.get<Character>(slot->second.character)) {
          moved = character->state;
        }
      }
    } else if (object.body && spec != nullptr && authoritative) {
      CharacterState state = object.vehicle->state;
      vexa_core::world::PlayerInput idle;
      // A flyer without a driver sinks.
      idle.descend = spec->body.kind == vexa_core::body::BodyKind::Flyer;
      const Medium medium = medium_at(spec->body, 1.0F, state.position, now);
      (void)physics.step_body(*object.body, state, idle, spec->body, vexa_physics::Traits{}, medium, false);
      moved = state;
    }

    if (moved) {
      object.vehicle->state = *moved;
      object.placement.rotation = game::yaw_rotation(moved->heading);
      object.placement.translation = moved->position;
      if (object.body) {
        physics.set_kinematic_pose(*object.body, vexa_physics::Pose{moved->position, object.placement.rotation});
      }
      if (auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity)) {
        *transform = object.placement;
      }
    }
    place_passengers(object, driver);
    if (authoritative && driver) run_over(object);
  }
  if (!authoritative) return;
  // A player who stays under a vehicle is reported once, and again only after
  // the contact broke for a tick.
  if (contacts.empty() && runtime.vehicle_contacts.empty()) return;
  runtime.vehicle_contacts = std::set<std::pair<NetId, PlayerId>>(contacts.begin(), contacts.end());
}

void Simulation::place_passengers(const game::RuntimeObject& object, std::optional<PlayerId> driver) {
  const auto* spec = object.vehicle_spec();
  const CharacterState& vehicle = object.vehicle->state;
  const auto& occupants = object.vehicle->occupants;
  for (std::size_t seat = 0; seat < occupants.size(); ++seat) {
    if (!occupants[seat] || occupants[seat] == driver || !players.contains(*occupants[seat])) continue;
    const Vec3 offset =
        spec != nullptr && seat < spec->seats.size() ? finite_seat_offset(spec->seats[seat]) : Vec3{};
    CharacterState state;
    state.position = vehicle.position + vexa_core::turned(offset, vehicle.heading);
    state.heading = vehicle.heading;
    state.velocity = vehicle.velocity;
    state.grounded = true;
    set_player_state(*occupants[seat], state);
  }
}

void Simulation::run_over(const game::RuntimeObject& object) {
  const CharacterState& vehicle = object.vehicle->state;
  if (std::hypot(vehicle.velocity.x, vehicle.velocity.y) < run_over_speed) return;
  const vexa_core::world::Transform pose{vehicle.position, game::yaw_rotation(vehicle.heading),
                                         object.placement.scale};
  const Vec3 push{vehicle.velocity.x, 0.0F, vehicle.velocity.y};
  for (const auto& [id, slot] : players) {
    if (auto* info = runtime.known_player(id); info != nullptr && info->seat) continue;
    const Character* character = world.entities.get<Character>(slot.character);
    if (character == nullptr || !game::RuntimeObject::box_touches_character(pose, character->state.position)) continue;
    CharacterState state = character->state;
    state.platform.reset();
    state.position = game::RuntimeObject::push_out(pose, state.position, push);
    state.vertical_speed = std::max(state.vertical_speed, run_over_throw);
    state.grounded = false;
    state.swimming = false;
    set_player_state(id, state);
    character_scratch_.contacts.emplace_back(object.net_id, id);
    if (!runtime.vehicle_contacts.contains({object.net_id, id})) {
      runtime.emit(object.scope, game::events::RunOver{object.name, id});
    }
  }
}

}  // namespace vexa_sim
