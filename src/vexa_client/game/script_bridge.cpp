// The client scripts of the loaded game: loading them, feeding them players,
// events and the own state every 6 ticks through the offline loop (online as
// well), and taking back their actions,
// effects and buttons; with the announcement lines and screen texts that the
// server (or the scripts run offline) fill.

#include <algorithm>

#include "vexa_client/game/game.hpp"
#include "vexa_client/game/game_log.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_sim/client_scripts/client_players.hpp"

namespace vexa_client::game {

namespace {

bool is_anchor(std::string_view anchor) { return anchor == "top" || anchor == "center" || anchor == "bottom"; }

// The team's name in the player's area, when it has a valid team there.
std::optional<std::string> team_name(const vexa_sim::Simulation& sim, Scope scope, std::optional<std::size_t> team) {
  if (!team) return std::nullopt;
  const auto* area = sim.runtime.area(scope);
  if (area == nullptr || *team >= area->teams.size()) return std::nullopt;
  return area->teams[*team].name;
}

}  // namespace

void Game::load_client_scripts(const ValidatedGame& validated) {
  std::optional<std::string> error;
  client_scripts = vexa_sim::offline::start_client_scripts(validated, error);
  if (error) game_log()->error(say(texts::client_scripts_not_started, *error));
  action_times.assign(validated.actions.size(), never);
  last_use = never;
  input_settings = validated.input;
  client_events.clear();
  client_effects.clear();
  script_buttons.clear();
  looks.clear();
}

void Game::queue_client_event(ClientEvent event) {
  vexa_sim::offline::queue_client_event(client_scripts, client_events, std::move(event));
}

vexa_sim::offline::LoopParts Game::loop_parts() { return {sim, runner, client_scripts, client_events}; }

void Game::run_client_scripts() {
  if (status.is<Status::Offline>()) {
    vexa_sim::client_scripts::client_players(sim, own_id, client_players_);
  } else {
    client_players_.clear();
    for (const auto& state : players) {
      vexa_sim::client_scripts::ClientPlayer player;
      player.id = state.player;
      player.name = state.name;
      player.scope = state.scope;
      player.team = team_name(sim, state.scope, state.team);
      player.score = state.score;
      player.data = state.data;
      for (const auto& entry : state.inventory) player.inventory.emplace_back(entry.kind, entry.count);
      if (state.slot) player.held = *state.slot;
      client_players_.push_back(std::move(player));
    }
  }
  Scope scope = Scope::lobby();
  if (own_state && !status.is<Status::Offline>()) {
    scope = own_state->scope;
  } else if (own_id && sim.runtime.players.contains(*own_id)) {
    scope = sim.scope_of(*own_id);
  }
  const vexa_sim::client_scripts::UpdateInput input{
      own_id, own.ready ? std::optional<Vec3>(own.position) : std::nullopt, client_players_, client_events, scope};
  offline_loop_.run_client(loop_parts(), input);
  auto& outputs = offline_loop_.last_client;
  for (const std::string& error : outputs.errors) game_log()->warn(say(texts::client_script_failed, error));
  client_effects.insert(client_effects.end(), std::make_move_iterator(outputs.effects.begin()),
                        std::make_move_iterator(outputs.effects.end()));
  script_buttons = client_scripts->api().buttons;  // a copy over the last reuses its texts
  for (auto& [name, arguments] : outputs.actions) send_action(name, std::move(arguments));
}

void Game::show(std::string_view anchor, std::string text, Vec3 colour) {
  if (!is_anchor(anchor)) return;
  if (vexa_core::text::is_blank(text)) {
    screen_texts.erase(std::string(anchor));
    return;
  }
  screen_texts[std::string(anchor)] = ScreenText{std::move(text), colour};
}

void Game::announce(std::string text) {
  game_log()->info(say(texts::announcement, text));
  if (!announcements.empty() && announcements.back().second == text) {
    announcements.back().first = clock;
    return;
  }
  announcements.emplace_back(clock, std::move(text));
}

}  // namespace vexa_client::game
