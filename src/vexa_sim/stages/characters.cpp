// Character operations whose rules belong to movement, seats and bodies. Until
// those rules are in, characters stand still, sit nowhere and keep the walker.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::move_player_between(PlayerId, const vexa_core::world::PlayerInput&, std::uint64_t, std::uint64_t) {}

void Simulation::unseat_player(PlayerId) {}

Outcome Simulation::set_body_named(PlayerId, std::string_view) { return {}; }

}  // namespace vexa_sim
