// The game view's world visuals and HUD: thin members over WorldVisuals and
// the free functions of visuals.hpp, landscape_visuals.hpp and
// hud/build_hud.hpp, fed from the game view's state.

#include <algorithm>

#include "vexa_client/game/game.hpp"
#include "vexa_client/hud/build_hud.hpp"
#include "vexa_sim/client_scripts/client_api.hpp"

namespace vexa_client::game {

void Game::visuals(std::vector<Visual>& out) {
  const bool online = status.is<Status::Online>();
  // Snapshot interpolation is asked for only while online; offline, the builder gets a null
  // pointer and draws from the simulation alone. `between` outlives the build call, which takes
  // its address.
  const std::optional<Interpolation> between = online ? interpolation() : std::nullopt;
  // A charge above 1 is shown as 1; when no charge is under way, no charge is passed at all.
  const std::optional<float> charge =
      charge_state.charging ? std::optional(std::min(charge_state.charge, 1.0F)) : std::nullopt;
  world_visuals.build(VisualsInput{.simulation = sim,
                                   .clock = clock,
                                   .own_id = own_id,
                                   .own_net_id = own_net_id,
                                   .own_position = my_position(),
                                   .look_yaw = input_angles.yaw,
                                   .look_pitch = input_angles.pitch,
                                   .charge = charge,
                                   .looks = &looks,
                                   .online = online,
                                   .interpolation = between ? &*between : nullptr,
                                   .players = players,
                                   .own_state = server_own_state(),
                                   .own_primitive = own_primitive},
                      out);
}

void Game::landscape_visuals(LandscapeSink sink) const { game::landscape_visuals(sim, sink); }

// Makes a fresh Hud on each call; the overload that takes a Hud lets a caller reuse one.
Hud Game::hud() {
  Hud made;
  hud(made);
  return made;
}

Hud Game::hud_with_scripts() {
  Hud made;
  hud_with_scripts(made);
  return made;
}

// Both overloads fill the Hud through hud_source and differ only in whether client-script texts
// and labels are added.
void Game::hud(Hud& out) { build_hud(hud_source(false), out); }

void Game::hud_with_scripts(Hud& out) { build_hud(hud_source(true), out); }

// Null before the first own state arrives, as well as offline.
const vexa_net::PlayerState* Game::server_own_state() const {
  // Going offline keeps the last online state; the built-in game never reads it.
  return own_state && !status.is<Status::Offline>() ? &*own_state : nullptr;
}

HudSource Game::hud_source(bool with_scripts) {
  // The inventory and prompt are written into members, and the source refers to the prompt text by
  // string_view, so a source stays good only until the next hud_source call.
  my_inventory(hud_inventory_);
  const bool prompted = nearest_prompt(hud_prompt_).has_value();
  // The characters come from the latest world_visuals build, so a HUD built before this frame's
  // visuals() shows the previous frame's characters.
  HudSource source{.simulation = sim,
                   .offline = status.is<Status::Offline>(),
                   .online = status.is<Status::Online>(),
                   .own_id = own_id,
                   .own_state = server_own_state(),
                   .players = players,
                   .clock = clock,
                   .announcements = &announcements,
                   .screen_texts = &screen_texts,
                   .prompt = prompted ? std::optional<std::string_view>(hud_prompt_) : std::nullopt,
                   .inventory = hud_inventory_.items,
                   .selected = hud_inventory_.selected,
                   .buttons = script_buttons,
                   .characters = world_visuals.drawn_characters()};
  if (with_scripts && client_scripts) {
    // Script texts and labels are added only when asked for and when client scripts exist; the HUD
    // reads them through pointers into the scripts' API.
    source.script_texts = &client_scripts->api().texts;
    source.script_labels = &client_scripts->api().labels;
    source.name_scratch = &hud_label_name_;
  }
  return source;
}

std::optional<vexa_core::character::CharacterLook> Game::rig_look(std::string_view name) const {
  return game::rig_look(sim, name);
}

std::optional<vexa_core::character::JointPose> Game::resolve_pose(
    std::optional<std::pair<std::string_view, std::uint64_t>> pose) const {
  return game::resolve_pose(sim, clock, pose);
}

}  // namespace vexa_client::game
