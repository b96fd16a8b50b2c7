#pragma once
// Runs the server scripts of a game played offline: one rules script per
// active area, one instance of each object script per area, the simulation's
// queued events handed to their handlers after every tick, and every script
// failure kept as a text.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_script/host/script_error.hpp"
#include "vexa_script/host/script_host.hpp"
#include "vexa_game/validate/game.hpp"
#include "vexa_sim/game/game_event.hpp"
#include "vexa_sim/scripting/command.hpp"
#include "vexa_sim/scripting/game_api.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_sim::scripting {

using Announcements = std::vector<std::pair<Scope, std::string>>;

// One loaded script and how often in a row it failed.
struct Loaded {
  std::string name;
  bool enabled = false;
  std::optional<std::int32_t> reference;  // the chunk, when it loaded
  std::uint32_t failures = 0;

  // Runs `function` when enabled; failures go to `errors`, and the third in a
  // row disables the script for good.
  void call(vexa_script::ScriptHost& host, std::string_view function, std::span<const Value> arguments,
            std::vector<std::string>& errors);
};

struct AreaScripts {
  Loaded loaded;
  std::optional<std::uint32_t> match_id;  // the area's match when the script was loaded
  std::optional<std::uint32_t> seen;      // the generation "on_start" was last sent for
  std::size_t script = 0;
};

namespace targets {
struct Area { Scope scope; };
struct Object { std::size_t script = 0; Scope scope; };
}  // namespace targets
using CallTarget = std::variant<targets::Area, targets::Object>;

struct ObjectTarget {
  Scope scope;
  std::size_t script = 0;
  std::string name;  // as the object's area sees it
};

class ScriptRunner {
 public:
  std::optional<std::pair<PlayerId, game::PlayerInfo>> departing;
  std::vector<std::optional<std::pair<std::string, std::string>>> scripts;  // (name, source) of server scripts
  std::vector<std::string> errors;
  std::vector<Private> privates;
  std::map<Scope, AreaScripts> areas;
  std::map<std::pair<std::size_t, Scope>, Loaded> objects;

  static std::expected<ScriptRunner, vexa_script::ScriptError> create(const vexa_game::validate::Game& game);

  // After a tick: starts new areas, delivers the queued events in up to four
  // passes, and answers the announcements made meanwhile.
  Announcements run(Simulation& simulation);
  // The same written over `announcements`, whose storage is reused.
  void run(Simulation& simulation, Announcements& announcements);

  void sync_areas(const Simulation& simulation);
  void start_rounds_if_new(Simulation& simulation, Announcements& announcements);
  void dispatch(Simulation& simulation, std::vector<game::ScopedEvent>& events, Announcements& announcements);
  void call(Simulation& simulation, const CallTarget& target, std::string_view function, std::span<const Value> arguments,
            Announcements& announcements);
  std::optional<Loaded> load(std::size_t script);
  std::optional<ObjectTarget> object_target(const Simulation& simulation, vexa_core::world::NetId id) const;

  // Applies commands queued by a script of `scope` (whose timers belong to
  // script `owner`), in queue order; refusals go to `errors`.
  void apply(Simulation& simulation, Scope scope, std::size_t owner, std::vector<Queued>& queue,
             Announcements& announcements);

  GameApi& api() { return *host_.api<GameApi>(); }
  // What the last call queued, in queue order, kept until the next call.
  const std::vector<Queued>& last_queued() const { return applying_; }

 private:
  explicit ScriptRunner(vexa_script::ScriptHost host) : host_(std::move(host)) {}
  void unload(Loaded& loaded);

  vexa_script::ScriptHost host_;
  std::vector<Queued> applying_;  // the last call's commands; the buffer is reused
  // The events of the pass being delivered; its buffer and the simulation's
  // queue trade places, so that neither is ever made anew.
  std::vector<game::ScopedEvent> delivering_;
};

// The limits of the server script machine.
inline constexpr std::uint64_t server_step_limit = 200000;
inline constexpr std::uint64_t server_memory_limit = 16777216;

}  // namespace vexa_sim::scripting
