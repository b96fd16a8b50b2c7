// The read-back side of the GPU timer, apart from the GPU objects so that it
// can be exercised without a device.

#include <bit>

#include "vexa_render/timing/gpu_timer.hpp"

namespace vexa_render::timing {
namespace {

std::uint64_t read_u64_le(std::span<const std::byte> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{std::to_integer<std::uint8_t>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

void store_readback(TimerShared& shared, float period_ns,
                    const std::expected<std::span<const std::byte>, gpu::MapError>& mapped) {
  if (mapped.has_value() && mapped->size() >= timestamp_bytes) {
    const std::uint64_t start = read_u64_le(mapped->subspan(0, 8));
    const std::uint64_t end = read_u64_le(mapped->subspan(8, 8));
    const std::uint64_t ticks = end >= start ? end - start : 0;
    const float ms = static_cast<float>(ticks) * period_ns / 1'000'000.0F;
    shared.last_bits.store(std::bit_cast<std::uint32_t>(ms), std::memory_order_relaxed);
  }
  shared.pending.store(false, std::memory_order_release);
}

std::optional<float> last_ms(const TimerShared& shared) {
  const std::uint32_t bits = shared.last_bits.load(std::memory_order_relaxed);
  if (bits == 0) return std::nullopt;
  return std::bit_cast<float>(bits);
}

}  // namespace vexa_render::timing
