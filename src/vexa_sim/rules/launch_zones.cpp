// Launch zones: lobby players standing in a zone queue up; the zone's start
// rule (after, every, button) and countdown send them into a free arena
// instance or request an own world for them.

#include <algorithm>
#include <string>

#include "vexa_core/log.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_sim/rules/texts.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

namespace texts = rules::texts;
using vexa_game::validate::LaunchStart;

// A refused start or a full house tries again this many ticks later.
constexpr std::uint64_t retry_ticks = vexa_core::time::ticks_per_second;  // 1 s

bool in_lobby(const game::GameRuntime& runtime, PlayerId player) {
  auto* found = runtime.known_player(player);
  return found == nullptr || found->scope.is_lobby();
}

}  // namespace

void Simulation::run_launchers(std::uint64_t now) {
  for (std::size_t index = 0; index < runtime.objects.size(); ++index) {
    const game::RuntimeObject& object = runtime.objects[index];
    if (object.removed || !object.scope.is_lobby() || object.launcher_spec() == nullptr || !object.launch) continue;
    index = run_launch_zone(index, now);
  }
}

std::size_t Simulation::run_launch_zone(std::size_t index, std::uint64_t now) {
  game::RuntimeObject& zone = runtime.objects[index];
  const game::Behavior::Launcher& launcher = *zone.launcher_spec();
  game::LaunchState& launch = *zone.launch;

  auto& present = rule_scratch_.present;
  present.clear();
  for (const PlayerId player : zone.players_inside) {
    if (in_lobby(runtime, player)) present.push_back(player);
  }
  const auto is_present = [&](PlayerId player) { return std::ranges::binary_search(present, player); };
  std::erase_if(launch.queue, [&](PlayerId player) { return !is_present(player); });
  std::erase_if(launch.sent_away, [&](PlayerId player) { return !is_present(player); });
  for (const PlayerId player : present) {
    if (std::ranges::find(launch.queue, player) == launch.queue.end() && !launch.sent_away.contains(player)) {
      launch.queue.push_back(player);
    }
  }

  // The start rule decides whether the countdown may start now.
  bool may_start = false;
  if (const auto* after = std::get_if<LaunchStart::After>(&launcher.start.value)) {
    if (launch.queue.empty()) {
      launch.timer_at.reset();
      launch.countdown_at.reset();
    } else if (launch.timer_at) {
      may_start = true;
    } else if (!launch.countdown_at) {
      launch.timer_at = now + after->ticks;
      may_start = true;
    }
  } else if (const auto* every = std::get_if<LaunchStart::Every>(&launcher.start.value)) {
    if (launch.timer_at) {
      may_start = true;
    } else if (!launch.countdown_at && !launch.running) {
      launch.timer_at = every->ticks;  // counted from the start of the simulation
      may_start = true;
    }
  } else {
    may_start = launch.timer_at.has_value();
  }
  if (may_start && launch.queue.size() >= launcher.min && now >= *launch.timer_at) {
    launch.timer_at.reset();
    launch.countdown_at = now + launcher.countdown;
  }

  if (!launch.countdown_at || now < *launch.countdown_at) return index;
  launch.countdown_at.reset();
  if (launch.queue.size() < launcher.min) {
    launch.timer_at = now;  // the countdown starts again as soon as enough players are back
    return index;
  }
  const NetId zone_id = zone.net_id;
  launch_from_zone(index, now);
  // A started match rebuilds its arena, which moves objects in the list.
  return runtime.live_by_net_id(zone_id).value_or(index);
}

void Simulation::launch_from_zone(std::size_t index, std::uint64_t now) {
  // Copies: starting a match rebuilds an arena and may move this zone.
  const game::Behavior::Launcher launcher = *runtime.objects[index].launcher_spec();
  const std::string zone_name = runtime.objects[index].name;
  const NetId zone_id = runtime.objects[index].net_id;
  const auto zone = [&]() -> game::RuntimeObject& {
    return runtime.objects[runtime.live_by_net_id(zone_id).value_or(index)];
  };

  const std::vector<PlayerId>& queue = zone().launch->queue;
  const std::size_t sent_count = std::min<std::size_t>(queue.size(), launcher.max);
  auto& sent = rule_scratch_.sent;
  sent.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sent_count));
  const std::vector<PlayerId> overflow(queue.begin() + static_cast<std::ptrdiff_t>(sent_count), queue.end());
  const auto announce_overflow = [&] {
    if (!overflow.empty()) runtime.emit(Scope::lobby(), game::events::LaunchFull{zone_name, overflow});
  };

  const MatchPlace place = match_place(launcher.arena, sent.size());
  if (std::holds_alternative<match_places::OwnWorld>(place)) {
    announce_overflow();
    const std::uint32_t match = launch_own_world(launcher.arena, sent);
    game::LaunchState& launch = *zone().launch;
    launch.queue.clear();
    launch.timer_at.reset();
    launch.running = match;
    // The players stay in this world: they are not queued again until they
    // have left the zone, and an every rule counts its period from now, since
    // no end of that match ever reaches this world.
    launch.sent_away.insert(sent.begin(), sent.end());
    if (const auto* every = std::get_if<LaunchStart::Every>(&launcher.start.value)) {
      launch.timer_at = now + every->ticks;
    }
    return;
  }

  const auto* copy = std::get_if<match_places::Copy>(&place);
  if (copy == nullptr) {
    zone().launch->countdown_at = now + retry_ticks;
    runtime.emit(Scope::lobby(), game::events::Announce{std::string(texts::arenas_busy)});
    return;
  }
  const auto started = start_match(copy->instance, sent);
  game::LaunchState& launch = *zone().launch;
  if (!started) {
    vexa_core::log::logger("vexa_sim")
        ->warn(vexa_core::text::fill(texts::start_refused, {vexa_core::text::quoted_form(zone_name), started.error()}));
    launch.countdown_at = now + retry_ticks;
    return;
  }
  announce_overflow();
  launch.running = *started;
  launch.timer_at.reset();
  launch.queue.clear();
}

void Simulation::press_launch_button(NetId button, PlayerId player) {
  for (game::RuntimeObject& object : runtime.objects) {
    const auto* launcher = object.launcher_spec();
    if (object.removed || object.launch_button != button || launcher == nullptr || !object.launch) continue;
    game::LaunchState& launch = *object.launch;
    if (std::ranges::find(launch.queue, player) == launch.queue.end()) continue;
    if (launch.queue.size() < launcher->min) {
      const std::uint64_t missing = launcher->min - launch.queue.size();
      runtime.emit(Scope::lobby(),
                   game::events::Announce{vexa_core::text::fill(texts::players_needed, {std::to_string(missing)})});
    } else if (!launch.countdown_at) {
      launch.countdown_at = tick + launcher->countdown;
    }
  }
}

std::vector<PlayerId> Simulation::players_in_zone(std::string_view name) const {
  const auto index = runtime.live_by_name(name);
  if (!index) return {};
  const game::RuntimeObject& object = runtime.objects[*index];
  if (object.launch) return object.launch->queue;
  return {object.players_inside.begin(), object.players_inside.end()};
}

}  // namespace vexa_sim
