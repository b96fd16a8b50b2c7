#pragma once
// The player records of offline play, read from the local simulation as the
// given player's client would receive them.

#include <optional>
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

}  // namespace vexa_sim::client_scripts
