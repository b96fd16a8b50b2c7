// The rule stages of the tick not simulated yet: triggers and touches, launch
// zones, and the start of an own world's match. Rounds live in rules/rounds.cpp.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::resolve_triggers(std::uint64_t) {}

void Simulation::run_launchers(std::uint64_t) {}

void Simulation::start_own_world_match() {}

}  // namespace vexa_sim
