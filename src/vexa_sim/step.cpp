// The tick: every stage of the world in its fixed order. A mirror runs only
// what the client needs to predict and draw, and stops after the vehicles.

#include <algorithm>

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::step() {
  // Stages see "now" as the tick being stepped; `tick` moves only at the end,
  // so operations called from a stage still read the previous tick.
  const std::uint64_t now = tick + 1;
  activate_landscape();
  run_movers(now);
  if (authoritative) float_dynamic_bodies(now);
  step_physics();
  move_players(now);
  sync_vehicles(now);
  if (!authoritative) {
    tick = now;
    return;
  }
  run_liquids(now);
  apply_queued_damage();
  fire_timers(now);
  expire_objects(now);
  close_doors(now);
  resolve_triggers(now);
  if (!world_name) run_launchers(now);
  advance_rounds(now);
  tick = now;
}

void Simulation::run_movers(std::uint64_t now) {
  for (game::RuntimeObject& object : runtime.objects) {
    if (object.removed) continue;
    const auto offset = object.mover_offset(now);
    if (!offset) continue;
    const Vec3 position{object.placement.translation.x + offset->x, object.placement.translation.y + offset->y,
                        object.placement.translation.z + offset->z};
    if (object.posed_at == position) continue;
    object.posed_at = position;
    if (object.body) {
      physics.set_kinematic_pose(*object.body, vexa_physics::Pose{position, object.placement.rotation});
    } else if (auto* transform = world.entities.get<vexa_core::world::Transform>(object.entity)) {
      transform->translation = position;
    }
  }
}

void Simulation::step_physics() {
  physics.step();
  physics.write_transforms(world);
}

void Simulation::move_players(std::uint64_t now) {
  auto& inputs = scratch_.inputs;
  inputs.clear();
  for (const auto& [id, slot] : players) inputs.emplace_back(id, slot.input);
  if (inputs.empty()) return;
  // The first player moved changes from tick to tick, so that no player always
  // wins a contested spot.
  std::rotate(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(now % inputs.size()), inputs.end());
  for (const auto& [id, input] : inputs) move_player_between(id, input, tick, now);
}

void Simulation::fire_timers(std::uint64_t now) {
  auto& due = scratch_.due_timers;
  for (std::size_t n = 0; n < runtime.area_count(); ++n) {
    const Scope scope = runtime.area_scope(n);
    game::Area& area = *runtime.area(scope);
    due.clear();
    for (auto entry = area.timers.begin(); entry != area.timers.end();) {
      if (entry->second.due <= now) {
        due.emplace_back(entry->first, entry->second.owner);
        entry = area.timers.erase(entry);
      } else {
        ++entry;
      }
    }
    for (auto& [name, owner] : due) runtime.emit(scope, game::events::Timer{std::move(name), owner});
  }
}

void Simulation::expire_objects(std::uint64_t now) {
  auto& expired = scratch_.expired;
  expired.clear();
  for (std::size_t index = 0; index < runtime.objects.size(); ++index) {
    const game::RuntimeObject& object = runtime.objects[index];
    if (!object.removed && object.despawn_at && *object.despawn_at <= now) expired.push_back(index);
  }
  for (const std::size_t index : expired) remove_object(index);
}

void Simulation::close_doors(std::uint64_t now) {
  auto& due = scratch_.due_doors;
  due.clear();
  std::erase_if(runtime.door_closings, [&](const game::DoorClosing& closing) {
    if (closing.tick > now) return false;
    due.push_back(closing);
    return true;
  });
  for (const game::DoorClosing& closing : due) {
    if (const auto index = runtime.live_by_net_id(closing.door)) runtime.schedule_door(*index, false, now);
  }
}

}  // namespace vexa_sim
