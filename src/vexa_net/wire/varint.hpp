#pragma once
// LEB128 varints: the shortest form on writing, and the decoder's limits for
// 16-, 32- and 64-bit values: at most ceil(bits / 7) bytes, and the last
// possible byte may only carry the bits that are left (0x03, 0x0F, 0x01).

#include <cstdint>

namespace vexa_net::wire {

inline constexpr std::size_t max_varint_bytes = 10;

template <unsigned Bits>
struct VarintLimit {
  static_assert(Bits == 16 || Bits == 32 || Bits == 64);
  static constexpr unsigned max_bytes = (Bits + 6) / 7;
  static constexpr std::uint8_t last_byte_max = static_cast<std::uint8_t>((1U << (Bits - 7 * (max_bytes - 1))) - 1);
};

// Writes `value` at `at`, which has room for max_varint_bytes; returns the end.
inline std::uint8_t* write_varint(std::uint8_t* at, std::uint64_t value) {
  while (value >= 0x80) {
    *at++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<std::uint8_t>(value);
  return at;
}

}  // namespace vexa_net::wire
