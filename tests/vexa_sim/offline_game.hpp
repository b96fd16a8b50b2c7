#pragma once
// The built-in game played offline without a window through the offline loop
// the client game view drives, with a transcript of what the scripts produced
// for the tests to read.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/offline/headless_game.hpp"

namespace vexa_sim::testing {

using offline::local_player;
inline constexpr std::uint64_t client_update_interval = offline::client_script_interval;

class OfflineGame {
 public:
  offline::HeadlessGame headless;
  Simulation& simulation = headless.simulation;
  std::optional<scripting::ScriptRunner>& runner = headless.runner;
  std::optional<client_scripts::ClientScripts>& client = headless.client;

  // Kept while `keep_outputs` is set: what the scripts said, in order.
  bool keep_outputs = true;
  std::vector<std::string> announcements;        // "tick: text", every area
  std::vector<std::string> told;                 // "tick: text", privately to the local player
  std::vector<std::string> screen;               // "tick slot: text", each change of a screen slot
  std::vector<std::string> labels;               // "tick object: label", each change of a label
  std::vector<std::string> events;               // "tick handler", what each tick queued for the scripts
  std::vector<client_scripts::ClientEffect> effects;
  std::vector<std::string> errors;               // of both sides

  explicit OfflineGame(bool scripts = true) : headless(vexa_game::bundled(), scripts) {}
  OfflineGame(const OfflineGame&) = delete;
  OfflineGame& operator=(const OfflineGame&) = delete;

  void add_helper(PlayerId id, std::string_view name) { simulation.add_player(id, name); }

  // One fixed tick of the view: the inputs are already in their slots.
  void tick() {
    simulation.step();
    if (keep_outputs) {
      for (const auto& queued : simulation.runtime.events) note(events, std::string(game::handler_name(queued.event)));
    }
    const bool client_ran = headless.after_step();
    if (keep_outputs) {
      for (const auto& [scope, text] : headless.loop.last.announcements) note(announcements, text);
      for (const auto& text : headless.loop.last.told) note(told, text);
      errors.insert(errors.end(), headless.loop.last.errors.begin(), headless.loop.last.errors.end());
    }
    if (client_ran) take_client_outputs();
  }

  void run_until(std::uint64_t tick) {
    while (simulation.tick < tick) this->tick();
  }

  Scope own_scope() const { return simulation.scope_of(local_player); }

  // One update of the client scripts with what the local player sees now.
  void update_client() {
    headless.run_client();
    take_client_outputs();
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
  std::vector<std::pair<std::string, std::string>> shown_;  // (slot, text) as last seen
  std::vector<std::pair<std::string, std::string>> labelled_;  // (object, label) as last seen

  void note(std::vector<std::string>& list, const std::string& text) {
    if (keep_outputs) list.push_back(std::to_string(simulation.tick) + ": " + text);
  }

  void take_client_outputs() {
    if (!keep_outputs) return;
    errors.insert(errors.end(), headless.loop.last_client.errors.begin(), headless.loop.last_client.errors.end());
    effects.insert(effects.end(), headless.loop.last_client.effects.begin(), headless.loop.last_client.effects.end());
    note_screen();
  }

  void note_screen() {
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
