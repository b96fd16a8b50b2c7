/*
 * Advances a 64-bit linear congruential state and builds each 32-bit result from the pre-step
 * state by an xorshift and a rotation by its top five bits.
 */
#include "vexa_script/lib/random.hpp"

namespace vexa_script::lib {

uint32_t next_random(uint64_t& state) {
  const uint64_t old = state;
  state = old * 6364136223846793005ULL + (105 | 1);
  const auto shifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<uint32_t>(old >> 59u);
  return (shifted >> rotation) | (shifted << ((-static_cast<int32_t>(rotation)) & 31));
}

void seed_random(uint64_t& state, uint64_t seed) {
  state = 0;
  next_random(state);
  state += seed;
  next_random(state);
}

}  // namespace vexa_script::lib
