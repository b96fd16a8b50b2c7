#pragma once
// The player records the client scripts see: offline read from the local
// simulation as the given player's client would receive them, online from the
// server's player states through the same writer.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vexa_sim/client_scripts/client_view.hpp"

namespace vexa_sim {
class Simulation;
}

namespace vexa_sim::client_scripts {

// Every player of the simulation, in id order; each carries only the player
// data `viewer` may see (none without a viewer).
std::vector<ClientPlayer> client_players(const Simulation& simulation, std::optional<PlayerId> viewer);
// The same written over `players`, whose entries and texts are reused.
void client_players(const Simulation& simulation, std::optional<PlayerId> viewer, std::vector<ClientPlayer>& players);

// What every source of players fills alike; the data and inventory are the source's own.
struct PlayerFacts {
  PlayerId id;
  std::string_view name;
  Scope scope = Scope::lobby();
  std::optional<std::size_t> team;  // index into the teams of the player's area
  std::int32_t score = 0;
  std::optional<std::size_t> held;  // selected inventory slot
};

// Writes `facts` over `player`, whose texts keep their capacity, naming the
// team from the player's area (none when the area lacks it).
void write_client_player(const Simulation& simulation, const PlayerFacts& facts, ClientPlayer& player);

// Writes the inventory over `player`'s from slots that carry a `kind` and a `count`.
template <class Slots>
void write_inventory(const Slots& slots, ClientPlayer& player) {
  player.inventory.resize(slots.size());
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    player.inventory[slot].first = slots[slot].kind;
    player.inventory[slot].second = slots[slot].count;
  }
}

}  // namespace vexa_sim::client_scripts
