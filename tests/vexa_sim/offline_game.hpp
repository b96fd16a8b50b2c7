#pragma once
// The built-in game played offline without a window, the way the client game
// view plays it: an authoritative simulation with seed 1, the server scripts
// run after every tick, the client scripts of the local player updated every
// 6 ticks with the effect events the server scripts sent it. What the
// scripts produce is kept for the tests to read.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/client_scripts/client_players.hpp"
#include "vexa_sim/client_scripts/client_scripts.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::testing {

inline constexpr PlayerId local_player{0};
inline constexpr std::uint64_t client_update_interval = 6;

class OfflineGame {
 public:
  vexa_game::validate::Game game = vexa_game::bundled();
  Simulation simulation = Simulation::from_world(game, std::nullopt, 1, true);
  std::optional<scripting::ScriptRunner> runner;
  std::optional<client_scripts::ClientScripts> client;
  bool with_scripts = true;

  // Kept while `keep_outputs` is set: what the scripts said, in order.
  bool keep_outputs = true;
  std::vector<std::string> announcements;        // "tick: text", every area
  std::vector<std::string> told;                 // "tick: text", privately to the local player
  std::vector<std::string> screen;               // "tick slot: text", each change of a screen slot
  std::vector<std::string> labels;               // "tick object: label", each change of a label
  std::vector<std::string> events;               // "tick handler", what each tick queued for the scripts
  std::vector<client_scripts::ClientEffect> effects;
  std::vector<std::string> errors;               // of both sides

  explicit OfflineGame(bool scripts = true) : with_scripts(scripts) {
    simulation.add_player(local_player, "Игрок");
    if (!with_scripts) return;
    if (auto made = scripting::ScriptRunner::create(game)) runner.emplace(std::move(*made));
    if (auto made = client_scripts::ClientScripts::create(game); made && *made) client.emplace(std::move(**made));
  }

  void add_helper(PlayerId id, std::string_view name) { simulation.add_player(id, name); }

  // One fixed tick of the view: the inputs are already in their slots.
  void tick() {
    simulation.step();
    if (keep_outputs) {
      for (const auto& queued : simulation.runtime.events) note(events, std::string(game::handler_name(queued.event)));
    }
    if (!with_scripts) {
      simulation.runtime.events.clear();
      return;
    }
    for (auto& [scope, text] : runner->run(simulation)) note(announcements, text);
    route_privates();
    take(runner->errors);
    if (client && simulation.tick - last_update_ >= client_update_interval) update_client();
  }

  void run_until(std::uint64_t tick) {
    while (simulation.tick < tick) this->tick();
  }

  Scope own_scope() const { return simulation.scope_of(local_player); }

  // One update of the client scripts with what the local player sees now.
  void update_client() {
    last_update_ = simulation.tick;
    const auto players = client_scripts::client_players(simulation, local_player);
    client_scripts::UpdateInput input{local_player, simulation.player_position(local_player), players, pending_,
                                      own_scope()};
    client->update(simulation, input);  // the built-in game's screen sends no actions
    pending_.clear();
    take(client->errors);
    std::vector<client_scripts::ClientEffect> taken = client->take_effects();
    if (keep_outputs) effects.insert(effects.end(), taken.begin(), taken.end());
    note_screen();
  }

  // The screen text of a slot now, empty when there is none.
  std::string screen_text(std::string_view slot) const {
    if (!client) return {};
    for (const auto& [name, text] : client->texts()) {
      if (name == slot) return text.text;
    }
    return {};
  }

 private:
  std::uint64_t last_update_ = 0;
  std::vector<client_scripts::ClientEvent> pending_;
  std::vector<std::pair<std::string, std::string>> shown_;  // (slot, text) as last seen
  std::vector<std::pair<std::string, std::string>> labelled_;  // (object, label) as last seen

  void note(std::vector<std::string>& list, const std::string& text) {
    if (keep_outputs) list.push_back(std::to_string(simulation.tick) + ": " + text);
  }

  void take(std::vector<std::string>& from) {
    if (keep_outputs) errors.insert(errors.end(), from.begin(), from.end());
    from.clear();
  }

  // Private outputs for the local player: texts are noted, effect events wait
  // for the next client update.
  void route_privates() {
    const Scope own = own_scope();
    for (scripting::Private& output : runner->privates) {
      if (const auto* announce = std::get_if<scripting::privates::Announce>(&output.value)) {
        if (announce->player == local_player) note(told, announce->text);
      } else if (auto* event = std::get_if<scripting::privates::Event>(&output.value)) {
        const bool mine = std::visit(
            [&](const auto& target) {
              if constexpr (std::is_same_v<std::decay_t<decltype(target)>, Scope>) {
                return target == own;
              } else {
                return target == local_player;
              }
            },
            event->target);
        if (mine) pending_.push_back(std::move(event->event));
      }
    }
    runner->privates.clear();
  }

  void note_screen() {
    if (!keep_outputs) return;
    for (const char* slot : {"top", "center", "bottom"}) {
      std::string now = screen_text(slot);
      auto seen = std::find_if(shown_.begin(), shown_.end(), [&](const auto& entry) { return entry.first == slot; });
      if (seen == shown_.end()) seen = shown_.insert(shown_.end(), {slot, std::string()});
      if (seen->second == now) continue;
      seen->second = now;
      screen.push_back(std::to_string(simulation.tick) + " " + slot + ": " + now);
    }
    auto now_labelled = client->labels();
    if (now_labelled != labelled_) {
      for (const auto& [object, text] : now_labelled) {
        if (std::find(labelled_.begin(), labelled_.end(), std::pair{object, text}) == labelled_.end()) {
          labels.push_back(std::to_string(simulation.tick) + " " + object + ": " + text);
        }
      }
      for (const auto& [object, text] : labelled_) {
        const auto kept = std::find_if(now_labelled.begin(), now_labelled.end(),
                                       [&](const auto& entry) { return entry.first == object; });
        if (kept == now_labelled.end()) labels.push_back(std::to_string(simulation.tick) + " " + object + ":");
      }
    }
    labelled_ = std::move(now_labelled);
  }
};

}  // namespace vexa_sim::testing
