/*
 * Helpers for match tests. launcher builds a launch-zone behavior, and match_game turns the small
 * game into the two-slot arena setup. MatchWorld owns a simulation with numbered players placed
 * outside the zone; it moves them in and out, steps a chosen tick and drains the queued events.
 * ids turns numbers into player ids, and scoped_events_of picks the events of one type together
 * with the scope they were queued in.
 */
#pragma once
// A lobby world for match and launch-zone tests: the small game's lobby
// without spawners, a launch zone "старт" around (0, 1, -10), and two slots of
// the arena "поле" (x = 100 and x = 200) holding two players each.

#include <string>
#include <utility>
#include <vector>

#include "character_fixture.hpp"

namespace vexa_sim::testing {

namespace events = game::events;
using vexa_game::validate::LaunchStart;

inline constexpr Vec3 zone_centre{0, 1, -10};
inline constexpr Vec3 outside_zone{-15, 1, 15};

// The function takes start before min and max, while Launcher receives arena, min, max, start,
// countdown.
inline Behavior launcher(LaunchStart start, std::uint32_t min, std::uint32_t max, std::uint32_t countdown,
                         std::string arena = "поле") {
  return Behavior{Behavior::Launcher{std::move(arena), min, max, start, countdown}};
}

inline vexa_game::validate::Game match_game(Behavior zone_launcher) {
  auto game = small_game();
  // The lobby's spawners are removed, as the opening comment says.
  game.spawns.clear();
  game.objects.push_back(object("старт", 10, zone_centre, {4, 2, 4}, BodyDef::trigger, {std::move(zone_launcher)}));
  auto& arena = game.arenas.at("поле");
  arena.spawns.clear();
  // Two players per slot, which the refusal tests count against.
  arena.max_players = 2;
  vexa_core::world::Transform second;
  second.translation = {200, 0, 0};
  // The second slot of "поле" is placed 200 m along x, at index 1.
  game.instances.push_back(vexa_game::validate::InstanceSpec::make("поле", 1, second));
  return game;
}

// The lobby world with players 0 .. count-1 standing outside the zone.
struct MatchWorld {
  Simulation simulation;

  explicit MatchWorld(const vexa_game::validate::Game& game, std::uint32_t count = 0)
      : simulation(Simulation::from_game(game, 1, true)) {
    for (std::uint32_t id = 0; id < count; ++id) {
      simulation.add_player(PlayerId{id}, "игрок " + std::to_string(id));
      walk_out(id);
    }
    simulation.runtime.events.clear();
  }

  void walk_in(std::uint32_t id) {
    // Players in the zone stand on a grid three wide with 1 m steps around the centre: id 0 at
    // (−1, −11), id 4 at (0, −10).
    simulation.teleport(PlayerId{id}, {zone_centre.x + static_cast<float>(id % 3) - 1, 1,
                                       zone_centre.z + static_cast<float>(id / 3) - 1});
  }
  void walk_out(std::uint32_t id) {
    // Outside the zone, players stand 2 m apart along x from −15, so none overlap.
    simulation.teleport(PlayerId{id}, {outside_zone.x + 2 * static_cast<float>(id), 1, outside_zone.z});
  }
  // Steps the tick `t`, skipping the ticks before it.
  void step_at(std::uint64_t t) {
    simulation.tick = t - 1;
    simulation.step();
  }
  const game::LaunchState& zone() const {
    // Both the name lookup and launch are dereferenced unchecked, so the world must hold a live
    // object named "старт" with a launch state.
    return *simulation.runtime.objects[*simulation.runtime.live_by_name("старт")].launch;
  }
  Scope scope(std::uint32_t id) const { return simulation.scope_of(PlayerId{id}); }
  std::vector<game::GameEvent> take_events() {
    std::vector<game::GameEvent> taken;
    // Events are moved out in queue order, and the queue is then emptied.
    for (auto& scoped : simulation.runtime.events) taken.push_back(std::move(scoped.event));
    simulation.runtime.events.clear();
    return taken;
  }
};

inline std::vector<PlayerId> ids(std::initializer_list<std::uint32_t> values) {
  std::vector<PlayerId> result;
  for (const auto value : values) result.push_back(PlayerId{value});
  return result;
}

template <class Event>
std::vector<std::pair<Scope, Event>> scoped_events_of(const Simulation& simulation) {
  std::vector<std::pair<Scope, Event>> found;
  for (const auto& scoped : simulation.runtime.events) {
    // Only events of the asked type are kept, each with its scope, in queue order.
    if (const auto* event = std::get_if<Event>(&scoped.event)) found.emplace_back(scoped.scope, *event);
  }
  return found;
}

}  // namespace vexa_sim::testing
