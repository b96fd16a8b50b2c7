// What the shell, the HUD and the world visuals ask about the own player and
// the world: positions, body, seats, inventory, liquids, prompts and picking.

#include <algorithm>
#include <cmath>

#include "vexa_client/game/game.hpp"
#include "vexa_core/math/vec_ops.hpp"

namespace vexa_client::game {

namespace {

using vexa_core::body::BodyKind;

// Distance from a point to an axis-aligned box (0 inside).
float box_distance(Vec3 point, Vec3 centre, Vec3 size) {
  // Per axis, how far the point lies beyond half the size. E.g. centre 0, size 2 and point (3,0,0)
  // give (2,0,0), a distance of 2.
  const Vec3 d = point - centre;
  const Vec3 outside{std::max(std::abs(d.x) - size.x / 2.0F, 0.0F), std::max(std::abs(d.y) - size.y / 2.0F, 0.0F),
                     std::max(std::abs(d.z) - size.z / 2.0F, 0.0F)};
  return vexa_core::length(outside);
}

}  // namespace

std::optional<Vec3> Game::my_position() const {
  // A passenger is drawn at its seat on the vehicle's drawn pose, interpolated only while online.
  // A driver falls through to its own predicted position.
  if (own_id && seated()) {
    const auto seat = sim.vehicle_of(*own_id);
    // Because the own player does not drive here, vehicle_drawn_pose never calls back into
    // my_position.
    if (seat && sim.driver_of(seat->vehicle) != own_id) {
      std::optional<Interpolation> between;
      if (status.is<Status::Online>()) between = interpolation();
      if (auto position = seat_world(*own_id, between)) return position;
    }
  }
  if (!own.ready) return std::nullopt;
  // The fraction of the next tick comes from the fixed step's leftover time, capped at 0.999 so
  // that the blend stays short of the next tick.
  const float fraction = std::min(step.backlog / vexa_core::time::tick_seconds, 0.999F);
  return smoothed_position(own, fraction);
}

std::optional<float> Game::my_heading() const {
  if (!own_id) return std::nullopt;
  const auto* info = sim.player_info(*own_id);
  if (info == nullptr) return std::nullopt;
  const BodyKind kind = info->body.kind;
  // Walkers and mounts report no heading; other bodies use the simulation's state, or 0 when it
  // has none.
  if (kind == BodyKind::Walker || kind == BodyKind::Mount) return std::nullopt;
  const auto state = sim.player_state(*own_id);
  return state ? state->second.heading : 0.0F;
}

float Game::my_eye_height() const {
  const auto* info = own_id ? sim.player_info(*own_id) : nullptr;
  // Without the own player's info, the default body's eye height is used, unscaled by any traits.
  if (info == nullptr) return vexa_core::body::BodyParams{}.eye_height;
  return info->body.eye_height * info->traits.scale;
}

float Game::my_scale() const {
  const auto* info = own_id ? sim.player_info(*own_id) : nullptr;
  return info == nullptr ? 1.0F : info->traits.scale;
}

vexa_core::body::BodyParams Game::my_body() const {
  const auto* info = own_id ? sim.player_info(*own_id) : nullptr;
  return info == nullptr ? vexa_core::body::BodyParams{} : info->body;
}

std::pair<bool, float> Game::my_swim() const {
  if (!own_id) return {false, 0.0F};
  const auto state = sim.player_state(*own_id);
  if (!state) return {false, 0.0F};
  return {state->second.swimming, state->second.immersion};
}

bool Game::seated() const {
  const auto* info = own_id ? sim.player_info(*own_id) : nullptr;
  return info != nullptr && info->seat.has_value();
}

Inventory Game::my_inventory() const {
  Inventory result;
  my_inventory(result);
  return result;
}

void Game::my_inventory(Inventory& out) const {
  // Entries are overwritten in place so that their texts keep their capacity.
  std::size_t count = 0;
  const auto add = [&](std::string_view kind, std::uint32_t amount) {
    // A new entry is appended only past the ones already held, so a shorter inventory reuses the
    // existing strings.
    if (count == out.items.size()) out.items.emplace_back();
    out.items[count].first.assign(kind);
    out.items[count].second = amount;
    ++count;
  };
  out.selected.reset();
  // Offline, the simulation's own record is read; otherwise the server's newest own state. Online
  // with no state yet, the result is empty with no selection.
  if (own_id && status.is<Status::Offline>()) {
    if (const auto* info = sim.player_info(*own_id)) {
      for (const auto& slot : info->inventory) add(slot.kind, slot.count);
      out.selected = info->selected_slot;
    }
  } else if (own_state) {
    for (const auto& entry : own_state->inventory) add(entry.kind, entry.count);
    if (own_state->slot) out.selected = *own_state->slot;
  }
  // Drops entries left over from a longer earlier inventory.
  out.items.resize(count);
}

std::optional<std::string> Game::object_name(NetId id) const { return sim.name_of(id); }

std::optional<NetId> Game::net_id_of(std::string_view name) const { return sim.net_id_of(name); }

Vec3 Game::aim_point(Vec3 origin, Vec3 direction) const { return sim.aim_point(own_id, origin, direction); }

std::optional<vexa_core::liquid::LiquidParams> Game::liquid_at(Vec3 point) const {
  // The first object that is not removed, carries a liquid and contains the point wins, tested at
  // the simulation's current tick.
  for (const auto& object : sim.runtime.objects) {
    if (!object.removed && object.liquid && object.contains_point(point, sim.tick)) return object.liquid;
  }
  return std::nullopt;
}

std::optional<std::pair<NetId, std::string>> Game::pick(Vec3 origin, Vec3 direction) const {
  std::string name;
  const auto id = pick(origin, direction, name);
  if (!id) return std::nullopt;
  return std::pair{*id, std::move(name)};
}

std::optional<NetId> Game::pick(Vec3 origin, Vec3 direction, std::string& name) const {
  // The simulation is asked first for a prompt at the aimed hit. Otherwise the first named object
  // of the newest snapshot is picked that lies within pick_slack of the hit and within use_reach
  // of the own character.
  if (!own.ready) return std::nullopt;
  const Vec3 hit = sim.aim_point(own_id, origin, direction);
  if (const auto id = sim.prompt_at(hit, own.position, name)) return id;
  if (snapshots.empty()) return std::nullopt;
  for (const auto& object : snapshots.back().objects) {
    if (!object.name) continue;
    if (box_distance(hit, object.translation, object.scale) <= pick_slack &&
        box_distance(own.position, object.translation, object.scale) <= use_reach) {
      name.assign(*object.name);
      return object.id;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<NetId, std::string>> Game::nearest_prompt() const {
  std::string prompt;
  const auto id = nearest_prompt(prompt);
  if (!id) return std::nullopt;
  return std::pair{*id, std::move(prompt)};
}

std::optional<NetId> Game::nearest_prompt(std::string& prompt) const {
  // Seated players get no prompt. A button in reach comes first; otherwise the nearest named
  // snapshot object within use_reach is chosen.
  if (seated() || !own.ready) return std::nullopt;
  if (const auto button = sim.button_in_reach(own.position, prompt)) return button;
  if (snapshots.empty()) return std::nullopt;
  const vexa_net::ObjectState* best = nullptr;
  float best_distance = 0.0F;
  for (const auto& object : snapshots.back().objects) {
    if (!object.name) continue;
    const float distance = box_distance(own.position, object.translation, object.scale);
    // The strict comparison means that of equally near objects, the earlier one in the snapshot is
    // kept.
    if (distance <= use_reach && (best == nullptr || distance < best_distance)) {
      best = &object;
      best_distance = distance;
    }
  }
  if (best == nullptr) return std::nullopt;
  prompt.assign(*best->name);
  return best->id;
}

std::optional<vexa_core::world::Transform> Game::vehicle_drawn_pose(
    NetId vehicle, const std::optional<Interpolation>& interpolation) const {
  // The own position is asked for only when the own player drives this
  // vehicle: a passenger's own position is its seat, found through here.
  const bool own_drives = own_id && sim.driver_of(vehicle) == own_id;
  return game::vehicle_drawn_pose(sim, vehicle, own_id, own_drives ? my_position() : std::nullopt,
                                  interpolation ? &*interpolation : nullptr);
}

std::optional<Vec3> Game::seat_world(PlayerId player, const std::optional<Interpolation>& interpolation) const {
  std::optional<std::pair<NetId, std::uint8_t>> seat;
  // Every vehicle's seats are scanned, and the first match in vehicles() order is kept.
  for (const NetId vehicle : sim.vehicles()) {
    for (const auto& [seated_player, index] : sim.seats_of(vehicle)) {
      if (!seat && seated_player == player) seat = std::pair{vehicle, index};
    }
  }
  if (!seat) return std::nullopt;
  const auto pose = vehicle_drawn_pose(seat->first, interpolation);
  // A vehicle without a drawn pose gives no seat position.
  if (!pose) return std::nullopt;

  // The look comes from the server's looks when one has arrived, else from the simulation, else a
  // default look.
  const vexa_core::character::CharacterLook fallback;
  const vexa_core::character::CharacterLook* look = &fallback;
  if (const auto found = looks.find(player); found != looks.end()) {
    look = &found->second;
  } else if (const auto* own_look = sim.player_look(player)) {
    look = own_look;
  }
  return game::seat_world(sim, seat->first, seat->second, *pose, *look);
}

}  // namespace vexa_client::game
