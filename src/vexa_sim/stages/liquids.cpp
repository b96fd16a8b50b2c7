// The liquid stages of the tick: floating bodies, swimmers, breath and liquid
// harm, and the damage they queue. Not simulated yet.

#include "vexa_sim/simulation.hpp"

namespace vexa_sim {

void Simulation::float_dynamic_bodies(std::uint64_t) {}

void Simulation::run_liquids(std::uint64_t) {}

void Simulation::apply_queued_damage() {}

}  // namespace vexa_sim
