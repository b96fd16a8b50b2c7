#pragma once
// Hashers with a per-landscape random seed. Chunks, ids and names can come from
// a game server, so a fixed hash would let a hostile server pick keys that all
// land in one bucket.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vexa_game/landscape/chunk.hpp"

namespace vexa_game::landscape {

// The 64-bit finaliser of MurmurHash3: a bijection that spreads every input bit.
constexpr std::uint64_t mix64(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ULL;
  value ^= value >> 33;
  return value;
}

struct SeededHash {
  using is_transparent = void;  // names are looked up by string_view without a copy

  std::uint64_t seed = 0;

  std::size_t operator()(vexa_core::world::NetId id) const noexcept { return mix64(seed ^ id.value); }
  std::size_t operator()(ChunkKey key) const noexcept {
    const auto packed =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.cx)) << 32) | static_cast<std::uint32_t>(key.cz);
    return mix64(seed ^ packed);
  }
  // Eight bytes at a time, each step chained through the seeded state, so that
  // collisions cannot be chosen without knowing the seed.
  std::size_t operator()(std::string_view text) const noexcept {
    std::uint64_t state = mix64(seed ^ text.size());
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      state = mix64(state ^ word);
    }
    std::uint64_t tail = 0;
    if (at < text.size()) std::memcpy(&tail, text.data() + at, text.size() - at);
    return mix64(state ^ tail ^ 0x9e3779b97f4a7c15ULL);
  }
  std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
};

}  // namespace vexa_game::landscape
