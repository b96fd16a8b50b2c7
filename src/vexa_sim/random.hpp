#pragma once
// The simulation's two random sequences. Both are SplitMix64 over a plain
// 64-bit state, so a whole world replays from its seed alone.

#include <cstdint>

namespace vexa_sim {

inline constexpr std::uint64_t golden_gamma = 0x9e3779b97f4a7c15ULL;
// Mixed into the seed so that seed 0 and seed 1 do not start next to each other.
inline constexpr std::uint64_t script_random_salt = 0xd1b54a32d192ed03ULL;

// One SplitMix64 draw: advances the state and returns the mixed value.
constexpr std::uint64_t splitmix64_next(std::uint64_t& state) {
  state += golden_gamma;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A spawner draw in [0, 1): the top 24 bits of the mixed value. The final
// xor-shift of SplitMix64 leaves those bits unchanged, so it is skipped.
constexpr float spawner_draw(std::uint64_t& state) {
  state += golden_gamma;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<float>(z >> 40) * (1.0F / 16777216.0F);
}

// The first state of a build's spawner placement: arenas get a stream per
// instance, the lobby its own.
constexpr std::uint64_t spawner_state(std::uint64_t seed, std::uint32_t generation, bool arena,
                                      std::uint32_t instance_index) {
  const std::uint64_t mix =
      arena ? ((std::uint64_t{instance_index} + 1) * 0x5851f42d4c957f2dULL) ^ golden_gamma : golden_gamma;
  return (seed + std::uint64_t{generation} * golden_gamma) ^ mix;
}

}  // namespace vexa_sim
