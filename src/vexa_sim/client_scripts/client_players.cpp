/*
 * Builds the player records the client scripts see from the local simulation: one record per
 * runtime player, in the order the runtime's players are iterated. Each record gets its facts from
 * write_client_player, the player data the viewer may see and a slot-by-slot copy of the
 * inventory. The overload that writes into a caller's vector reuses its entries and their strings.
 */
#include "vexa_sim/client_scripts/client_players.hpp"

#include "vexa_sim/simulation.hpp"

namespace vexa_sim::client_scripts {

std::vector<ClientPlayer> client_players(const Simulation& simulation, std::optional<PlayerId> viewer) {
  std::vector<ClientPlayer> players;
  client_players(simulation, viewer, players);
  return players;
}

void client_players(const Simulation& simulation, std::optional<PlayerId> viewer, std::vector<ClientPlayer>& players) {
  // Resizing first keeps the existing entries and their string capacity; entries past the player
  // count are destroyed.
  players.resize(simulation.runtime.players.size());
  auto player = players.begin();
  for (const auto& [id, info] : simulation.runtime.players) {
    write_client_player(simulation,
                        {.id = id,
                         .name = info.name,
                         .scope = info.scope,
                         .team = info.team,
                         .score = info.score,
                         .held = info.selected_slot},
                        *player);
    if (viewer) {
      simulation.player_data_for(*viewer, id, player->data);
    } else {
      player->data.clear();
    }
    write_inventory(info.inventory, *player);
    ++player;
  }
}

void write_client_player(const Simulation& simulation, const PlayerFacts& facts, ClientPlayer& player) {
  player.id = facts.id;
  player.name = facts.name;
  player.scope = facts.scope;
  player.score = facts.score;
  const game::Area* area = simulation.runtime.area(facts.scope);
  // A missing area or a team index past the area's team list leaves the team unset instead of
  // reading out of range.
  if (area != nullptr && facts.team && *facts.team < area->teams.size()) {
    player.team = area->teams[*facts.team].name;
  } else {
    player.team.reset();
  }
  player.held = facts.held;
}

}  // namespace vexa_sim::client_scripts
