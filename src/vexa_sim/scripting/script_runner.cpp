/*
 * Runs the server scripts after each tick. `create` keeps one slot per game script, holding name
 * and source for server scripts and nothing for the others, so a game's script index addresses
 * `scripts` directly. `run` first brings the per-area rules scripts in line with the active areas,
 * then sends "on_start" for new generations. It then hands the simulation's queued events to
 * `dispatch` in at most `max_passes` passes, re-syncing areas after each pass. `Loaded::call`
 * counts consecutive failures and switches a script off after the third.
 */
#include "vexa_sim/scripting/script_runner.hpp"

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;

namespace {

// At most this many passes per run, so that chains of script-made events stay bounded.
constexpr int max_passes = 4;

}  // namespace

void Loaded::call(vexa_script::ScriptHost& host, std::string_view function, std::span<const Value> arguments,
                  std::vector<std::string>& errors) {
  if (!enabled) return;
  // `load` sets `enabled` only together with a reference, so an enabled script always has a chunk
  // to call.
  const auto outcome = host.call_event(*reference, function, arguments);
  if (outcome) {
    failures = 0;
    return;
  }
  ++failures;
  errors.push_back(fill(messages::script_failed, {name, outcome.error().message()}));
  if (failures > 2) {
    errors.push_back(fill(messages::script_disabled, {name, std::to_string(failures)}));
    enabled = false;
  }
}

// Non-server scripts get an empty slot rather than being skipped, so the indices stay aligned with
// the game's script list; `load` refuses such a slot.
std::expected<ScriptRunner, vexa_script::ScriptError> ScriptRunner::create(const vexa_game::validate::Game& game) {
  auto host = vexa_script::ScriptHost::create(server_step_limit, server_memory_limit, GameApi{});
  if (!host) return std::unexpected(std::move(host.error()));
  ScriptRunner runner(std::move(*host));
  runner.scripts.reserve(game.scripts.size());
  for (const auto& script : game.scripts) {
    if (script.side == vexa_game::file::Side::server) {
      runner.scripts.emplace_back(std::in_place, script.name, script.source);
    } else {
      runner.scripts.emplace_back(std::nullopt);
    }
  }
  return runner;
}

Announcements ScriptRunner::run(Simulation& simulation) {
  Announcements announcements;
  run(simulation, announcements);
  return announcements;
}

// Syncing and "on_start" come before any event, so a new area's rules script is loaded and started
// before it receives events.
void ScriptRunner::run(Simulation& simulation, Announcements& announcements) {
  announcements.clear();
  sync_areas(simulation);
  start_rounds_if_new(simulation, announcements);
  for (int pass = 0; pass < max_passes; ++pass) {
    delivering_.clear();
    // Swapping leaves the simulation's queue empty, holding the cleared old buffer, so events
    // raised by handlers during `dispatch` gather there for the next pass. Whatever is still
    // queued after the last pass stays in the simulation's queue.
    delivering_.swap(simulation.runtime.events);
    if (delivering_.empty()) break;
    dispatch(simulation, delivering_, announcements);
    // Handlers may start or end matches, so the area scripts are brought up to date before the
    // next pass delivers to them.
    sync_areas(simulation);
  }
  delivering_.clear();
  // Handlers may have advanced an area's generation during the passes; this second check sends
  // those areas their "on_start" in the same run.
  start_rounds_if_new(simulation, announcements);
}

void ScriptRunner::unload(Loaded& loaded) {
  if (loaded.reference) host_.unload(*loaded.reference);
}

namespace {

// A lobby always runs its rules; an arena only while a match is on.
bool is_active(const game::Area& area) { return area.scope.is_lobby() || area.match_id.has_value(); }

}  // namespace

// The first loop drops each record whose area is gone or inactive, together with every object
// script instance in that scope. The second loop loads a rules script for each active area that
// lacks one, or whose match or rules script changed. A fresh record has `seen` empty, so the next
// `start_rounds_if_new` starts it.
void ScriptRunner::sync_areas(const Simulation& simulation) {
  const game::GameRuntime& runtime = simulation.runtime;
  for (auto record = areas.begin(); record != areas.end();) {
    const game::Area* area = runtime.area(record->first);
    if (area != nullptr && is_active(*area)) {
      ++record;
      continue;
    }
    const Scope gone = record->first;
    unload(record->second.loaded);
    record = areas.erase(record);
    for (auto object = objects.begin(); object != objects.end();) {
      if (object->first.second == gone) {
        unload(object->second);
        object = objects.erase(object);
      } else {
        ++object;
      }
    }
  }
  runtime.for_each_area([&](const game::Area& area) {
    if (!is_active(area) || !area.rules) return;
    if (const auto record = areas.find(area.scope);
        record != areas.end() && record->second.match_id == area.match_id && record->second.script == *area.rules) {
      return;
    } else if (record != areas.end()) {
      unload(record->second.loaded);
      areas.erase(record);
    }
    // A script that fails to compile still comes back as a disabled `Loaded` and is stored, so it
    // is not retried until the match or the script changes.
    if (auto loaded = load(*area.rules)) {
      areas[area.scope] = AreaScripts{std::move(*loaded), area.match_id, std::nullopt, *area.rules};
    }
  });
}

void ScriptRunner::start_rounds_if_new(Simulation& simulation, Announcements& announcements) {
  std::vector<Scope> due;
  for (auto& [scope, record] : areas) {
    const game::Area* area = simulation.runtime.area(scope);
    // `seen` is optional, so a record that has never been started differs from every generation, 0
    // included. For example, `seen` 3 and generation 4 makes the area due.
    const std::uint32_t generation = area != nullptr ? area->generation : 0;
    if (record.seen == generation) continue;
    record.seen = generation;
    due.push_back(scope);
  }
  // Called after the loop: a call may change the area records.
  for (Scope scope : due) call(simulation, targets::Area{scope}, "on_start", {}, announcements);
}

std::optional<Loaded> ScriptRunner::load(std::size_t script) {
  if (script >= scripts.size() || !scripts[script]) return std::nullopt;
  const auto& [name, source] = *scripts[script];
  auto reference = host_.load(name, source);
  if (!reference) {
    errors.push_back(fill(messages::script_failed, {name, reference.error().message()}));
    // The error is kept once, here; the disabled record it returns never runs.
    return Loaded{name, false, std::nullopt, 0};
  }
  return Loaded{name, true, *reference, 0};
}

std::optional<ObjectTarget> ScriptRunner::object_target(const Simulation& simulation,
                                                        vexa_core::world::NetId id) const {
  const auto index = simulation.runtime.live_by_net_id(id);
  if (!index) return std::nullopt;
  const game::RuntimeObject& object = simulation.runtime.objects[*index];
  if (!object.script) return std::nullopt;
  // Only live objects that carry a script become targets. The name is given in the form the
  // object's own area uses.
  return ObjectTarget{object.scope, *object.script, bare_name(simulation, object.scope, object.name)};
}

}  // namespace vexa_sim::scripting
