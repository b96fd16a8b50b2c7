#pragma once
// The generator behind math.random: a PCG32 state per script machine, never the
// C library's global one, so machines do not disturb each other.

#include <cstdint>

namespace vexa_script::lib {

uint32_t next_random(uint64_t& state);
void seed_random(uint64_t& state, uint64_t seed);

}  // namespace vexa_script::lib
