// The vehicles stage of the tick: drivers move their vehicles, passengers ride
// along, undriven vehicles move by themselves. Not simulated yet.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::sync_vehicles(std::uint64_t) {}

}  // namespace vexa_sim
