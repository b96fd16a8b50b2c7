// Seats and vehicles: a driver's character becomes the vehicle (its collider,
// role, body and movement state), passengers ride inert at their seats, and a
// vehicle gets its own moving body back where its driver leaves it.

#include <cmath>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/math/yaw.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

using vexa_core::world::CharacterState;

// Room kept between a vehicle's side and a player stepping out, metres.
constexpr float exit_clearance = 0.3F;
// Height above the vehicle's bottom at which the player's feet are put.
constexpr float exit_lift = 0.05F;

// Returns null when the object is not a vehicle or the index is past its seat list.
const vexa_game::validate::Seat* seat_spec(const game::RuntimeObject& object, std::size_t seat) {
  const auto* vehicle = object.vehicle_spec();
  if (vehicle == nullptr || seat >= vehicle->seats.size()) return nullptr;
  return &vehicle->seats[seat];
}

}  // namespace

// Seat offsets are copied from game files unchecked; one that is not finite
// counts as zero rather than putting a passenger at NaN.
Vec3 finite_seat_offset(const vexa_game::validate::Seat& seat) { return is_finite(seat.offset) ? seat.offset : Vec3{}; }

// Does not clear a seat the player already holds; enter calls unseat_player first. A non-vehicle
// or an out-of-range seat changes nothing.
void Simulation::seat_player(PlayerId player, std::size_t index, std::uint8_t seat) {
  game::RuntimeObject& object = runtime.objects[index];
  const auto* vehicle_spec = object.vehicle_spec();
  if (vehicle_spec == nullptr || !object.vehicle || seat >= object.vehicle->occupants.size()) return;
  // The seat is recorded on both the vehicle and the player before the character is looked up, so
  // a player without a character still holds it.
  object.vehicle->occupants[seat] = player;
  game::PlayerInfo* data = runtime.known_player(player);
  if (data != nullptr) data->seat = game::SeatRef{object.net_id, seat};

  const auto slot = players.find(player);
  if (slot == players.end()) return;
  const Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return;
  const vexa_physics::Body body = character->body;
  const float scale = data != nullptr ? finite_traits(data->traits).scale : 1.0F;
  const vexa_game::validate::Seat* spec = seat_spec(object, seat);

  if (spec != nullptr && spec->driver) {
    if (data != nullptr) {
      // driving keeps the walking body to restore on leaving, and its having a value is what
      // unseat_player reads as being the driver.
      data->driving = data->body;
      data->body = vehicle_spec->body;
    }
    // The driver's scale sizes the vehicle's collider.
    physics.set_body_collider(body, vehicle_spec->body, scale);
    physics.set_body_role(body, vexa_physics::BodyRole::Vehicle);
    // The driver's character takes over the vehicle's state, so from here on the vehicle moves as
    // this character.
    set_player_state(player, object.vehicle->state);
    // While the vehicle is driven, its own kinematic body is removed from physics, from by_body
    // and from the entity, leaving the character to stand for it.
    if (object.body) {
      physics.remove_body(*object.body);
      runtime.by_body.erase(*object.body);
      world.entities.remove<vexa_physics::Body>(object.entity);
      object.body.reset();
    }
    return;
  }
  physics.set_body_role(body, vexa_physics::BodyRole::Passenger);
  const Vec3 offset = spec != nullptr ? finite_seat_offset(*spec) : Vec3{};
  CharacterState state;
  // A passenger is placed at the seat offset turned by the vehicle's heading and marked grounded.
  state.position = object.vehicle->state.position + vexa_core::turned(offset, object.vehicle->state.heading);
  state.grounded = true;
  set_player_state(player, state);
}

void Simulation::unseat_player(PlayerId player) {
  auto* info = runtime.known_player(player);
  if (info == nullptr || !info->seat) return;
  game::PlayerInfo& data = *info;
  const game::SeatRef seat = *data.seat;
  const auto found = runtime.by_net_id.find(seat.vehicle);
  if (found == runtime.by_net_id.end()) return;
  const std::size_t index = found->second;
  game::RuntimeObject& object = runtime.objects[index];

  const auto* vehicle_spec = object.vehicle_spec();
  const vexa_game::validate::Seat* spec = seat_spec(object, seat.seat);
  // stays is true for a seat with no spec or a walker-kind vehicle; such a player remains where
  // the character is, while others step out beside the vehicle.
  const bool stays = spec == nullptr || vehicle_spec->body.kind == vexa_core::body::BodyKind::Walker;
  // The exit side follows the seat: an offset with x ≥ 0 gives +1, otherwise −1. The !stays check
  // keeps a null spec from being read.
  const float side = !stays && finite_seat_offset(*spec).x >= 0.0F ? 1.0F : -1.0F;
  const bool was_driver = data.driving.has_value();
  Vec3 vehicle_position = object.vehicle ? object.vehicle->state.position : Vec3{};
  float vehicle_yaw = object.vehicle ? object.vehicle->state.heading : 0.0F;

  // Seat records are cleared before the character lookup, so they are cleared even for a player
  // without a character.
  data.seat.reset();
  if (object.vehicle && seat.seat < object.vehicle->occupants.size()) object.vehicle->occupants[seat.seat].reset();

  const auto slot = players.find(player);
  if (slot == players.end()) return;
  const Character* character = world.entities.get<Character>(slot->second.character);
  if (character == nullptr) return;
  const vexa_physics::Body body = character->body;
  const CharacterState current = character->state;
  const float scale = finite_traits(data.traits).scale;

  if (was_driver) {
    // A driver's character stands for the vehicle, so its position and heading are where the
    // vehicle ends up.
    vehicle_position = current.position;
    vehicle_yaw = current.heading;
    // The vehicle stops where it was driven to, with its momentum.
    if (object.vehicle && !object.body) object.vehicle->state = current;
    // The walking body saved in driving is restored, and the collider is resized to it below.
    data.body = data.driving.value_or(vexa_core::body::BodyParams{});
    data.driving.reset();
    physics.set_body_collider(body, data.body, scale);
    // A kinematic box is rebuilt at the vehicle's last pose and registered in by_body and on the
    // entity. If it cannot be made, the vehicle stays without a body.
    if (!object.removed && !object.body && object.vehicle) {
      object.placement.rotation = game::yaw_rotation(object.vehicle->state.heading);
      object.placement.translation = object.vehicle->state.position;
      if (const auto made = physics.add_kinematic_box(object.placement)) {
        object.body = *made;
        runtime.by_body[*made] = index;
        world.entities.insert(object.entity, *made);
      }
      if (auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity)) {
        *transform = object.placement;
      }
    }
  }
  // Drivers and passengers alike go back to the plain character role.
  physics.set_body_role(body, vexa_physics::BodyRole::Character);

  CharacterState state;
  state.position = current.position;
  if (!stays) {
    const Vec3 size = object.placement.scale;
    const float half_height = data.body.collider.vertical_half_extent();
    // This is the sideways distance from the vehicle's centre: half its width, plus the scaled
    // character radius, plus clearance. With width 2, a scaled radius of 0.5 and side +1, d = 1 +
    // 0.5 + 0.3 = 1.8.
    const float d = side * (size.x / 2.0F + game::character_radius * scale + exit_clearance);
    // The player moves d along the vehicle's x axis turned by yaw (cos, −sin), and the feet go
    // exit_lift above the vehicle's bottom. Centre y 1, height 2 and half height 0.9 at scale 1
    // give y = 0 + 0.9 + 0.05 = 0.95.
    state.position = Vec3{vehicle_position.x + d * std::cos(vehicle_yaw),
                          vehicle_position.y - size.y / 2.0F + half_height * scale + exit_lift,
                          vehicle_position.z - d * std::sin(vehicle_yaw)};
  }
  // The fresh state drops any speed the player had while seated.
  set_player_state(player, state);
}

std::expected<std::uint8_t, game::Refusal> Simulation::enter(PlayerId player, NetId vehicle,
                                                             std::optional<std::uint8_t> seat) {
  auto* info = runtime.known_player(player);
  if (info == nullptr) return std::unexpected(game::Refusal::NoPlayer);
  const auto index = runtime.live_by_net_id(vehicle);
  if (!index || !runtime.objects[*index].vehicle) return std::unexpected(game::Refusal::NoTarget);
  const game::RuntimeObject& object = runtime.objects[*index];
  const auto& occupants = object.vehicle->occupants;

  std::uint8_t chosen = 0;
  if (seat) {
    // For an explicit seat, an out-of-range seat or one taken by someone else is refused. The seat
    // the player already has is returned with no event.
    if (*seat >= occupants.size()) return std::unexpected(game::Refusal::NoFreeSeat);
    if (occupants[*seat] == player) return *seat;
    if (occupants[*seat]) return std::unexpected(game::Refusal::NoFreeSeat);
    chosen = *seat;
  } else {
    const auto free = object.free_seat();
    // Seats past 255 cannot be reported as uint8, so they count as not free.
    if (!free || *free > 0xFF) return std::unexpected(game::Refusal::NoFreeSeat);
    chosen = static_cast<std::uint8_t>(*free);
  }
  // A vehicle in another scope is refused as no target, and only after the seat checks.
  if (info->scope != object.scope) return std::unexpected(game::Refusal::NoTarget);

  // Any current seat is left before the new one is taken, even one on this same vehicle.
  unseat_player(player);
  seat_player(player, *index, chosen);
  runtime.emit_player(player, game::events::EnterVehicle{player, runtime.objects[*index].name, chosen});
  return chosen;
}

std::expected<void, game::Refusal> Simulation::leave_vehicle(PlayerId player) {
  auto* info = runtime.known_player(player);
  if (info == nullptr || !info->seat) return std::unexpected(game::Refusal::NoTarget);
  const NetId vehicle = info->seat->vehicle;
  const auto found = runtime.by_net_id.find(vehicle);
  // The name is read before unseating; a vehicle that is no longer indexed gives an empty name.
  std::string name = found == runtime.by_net_id.end() ? std::string() : runtime.objects[found->second].name;
  unseat_player(player);
  runtime.emit_player(player, game::events::LeaveVehicle{player, std::move(name)});
  return {};
}

std::optional<game::SeatRef> Simulation::vehicle_of(PlayerId player) const {
  auto* info = runtime.known_player(player);
  return info == nullptr ? std::nullopt : info->seat;
}

std::optional<PlayerId> Simulation::driver_of(NetId vehicle) const {
  const auto found = runtime.by_net_id.find(vehicle);
  if (found == runtime.by_net_id.end()) return std::nullopt;
  return runtime.objects[found->second].driver();
}

std::vector<std::pair<PlayerId, std::uint8_t>> Simulation::seats_of(NetId vehicle) const {
  std::vector<std::pair<PlayerId, std::uint8_t>> seats;
  const auto index = runtime.live_by_net_id(vehicle);
  if (!index || !runtime.objects[*index].vehicle) return seats;
  const auto& occupants = runtime.objects[*index].vehicle->occupants;
  // Seats past 255 are left out because they cannot fit the uint8 index.
  for (std::size_t seat = 0; seat < occupants.size() && seat <= 0xFF; ++seat) {
    if (occupants[seat]) seats.emplace_back(*occupants[seat], static_cast<std::uint8_t>(seat));
  }
  return seats;
}

std::optional<vexa_core::body::BodyKind> Simulation::vehicle_kind(NetId vehicle) const {
  const auto found = runtime.by_net_id.find(vehicle);
  if (found == runtime.by_net_id.end()) return std::nullopt;
  const auto* spec = runtime.objects[found->second].vehicle_spec();
  return spec == nullptr ? std::nullopt : std::optional(spec->body.kind);
}

std::optional<vexa_core::world::Transform> Simulation::vehicle_pose(NetId vehicle) const {
  const auto found = runtime.by_net_id.find(vehicle);
  if (found == runtime.by_net_id.end()) return std::nullopt;
  return runtime.objects[found->second].vehicle_pose();
}

std::optional<std::pair<Vec3, bool>> Simulation::seat_offset(NetId vehicle, std::uint8_t seat) const {
  const auto found = runtime.by_net_id.find(vehicle);
  if (found == runtime.by_net_id.end()) return std::nullopt;
  const vexa_game::validate::Seat* spec = seat_spec(runtime.objects[found->second], seat);
  if (spec == nullptr) return std::nullopt;
  // Returns the offset, made finite as it is for placing passengers, together with whether this is
  // the driver's seat.
  return std::pair{finite_seat_offset(*spec), spec->driver};
}

}  // namespace vexa_sim
