// The start of an own world's match. The other rule stages live in rules/:
// triggers, launch zones and rounds.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

// A refusal is ignored: the world then simply runs without a match.
void Simulation::start_own_world_match() { (void)start_match(0, {}); }

}  // namespace vexa_sim
