#pragma once
// The client-side scripts of one loaded game: one sandboxed script machine
// serving the ClientApi, the loaded scripts and the failures not yet taken.
// The client game view runs an update at most every 6 ticks and draws and
// plays what the scripts produced.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vexa_game/validate/game.hpp"
#include "vexa_script/host/script_error.hpp"
#include "vexa_script/host/script_host.hpp"
#include "vexa_sim/client_scripts/client_api.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_sim::client_scripts {

// The limits of the client script machine.
inline constexpr std::uint64_t client_step_limit = 200000;
inline constexpr std::uint64_t client_memory_limit = 16777216;

// What the client game view hands over for one update.
struct UpdateInput {
  std::optional<PlayerId> me;
  std::optional<Vec3> position;  // the own character's, when known
  std::span<const ClientPlayer> players;
  std::span<const ClientEvent> events;  // in the order they were queued
  Scope scope = Scope::lobby();  // the own player's
};

class ClientScripts {
 public:
  std::vector<scripting::Loaded> loaded;  // in the game's script order
  std::vector<std::string> errors;        // taken and emptied by the client game view
  bool started = false;

  // Nothing for a game without client scripts (no machine is made); the
  // machine's creation error when it cannot be made.
  static std::expected<std::optional<ClientScripts>, vexa_script::ScriptError> create(
      const vexa_game::validate::Game& game);

  // One update: the view rebuilt, on_start once, the events, on_update.
  // Answers the actions the scripts asked to send, at most 4, in call order.
  std::vector<Send> update(const Simulation& simulation, const UpdateInput& input);

  // (slot, text) for top, center and bottom in that order, set slots only.
  std::vector<std::pair<std::string, ScreenText>> texts() const;
  // (object, label) in name order.
  std::vector<std::pair<std::string, std::string>> labels() const;
  // The queued effects swapped into `out` (emptied first), so that both lists keep their storage.
  void take_effects(std::vector<ClientEffect>& out);

  ClientApi& api();
  const ClientApi& api() const;

 private:
  explicit ClientScripts(vexa_script::ScriptHost host) : host_(std::move(host)) {}
  void refresh_view(const Simulation& simulation, const UpdateInput& input);
  void call_all(std::string_view function, std::span<const Value> arguments);

  vexa_script::ScriptHost host_;
  // Storage the view's refill reuses at every update.
  std::vector<const void*> marks_;
  std::vector<const void*> door_marks_;
  std::vector<const void*> distance_marks_;
  std::vector<LauncherInfo> launchers_;
  std::string name_;
};

}  // namespace vexa_sim::client_scripts
