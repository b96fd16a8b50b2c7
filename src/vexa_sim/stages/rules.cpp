// The rule stages of the tick: triggers and touches, launch zones, rounds, and
// the start of an own world's match. Not simulated yet.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::resolve_triggers(std::uint64_t) {}

void Simulation::run_launchers(std::uint64_t) {}

void Simulation::advance_rounds(std::uint64_t) {}

void Simulation::start_own_world_match() {}

}  // namespace vexa_sim
