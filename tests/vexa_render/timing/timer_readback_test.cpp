// The GPU timer's read-back: ticks to milliseconds, the all-zero "nothing
// measured" value, and failures that clear the pending flag only.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "vexa_render/timing/gpu_timer.hpp"

namespace vexa_render::timing {
namespace {

// Writes each value low byte first, with start in bytes 0 to 7 and end in bytes 8 to 15; for
// example, start 5000 (0x1388) gives bytes 0x88, 0x13, then six zeros.
std::vector<std::byte> timestamps(std::uint64_t start, std::uint64_t end) {
  std::vector<std::byte> bytes(16);
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::byte>(start >> (8 * i));
    bytes[8 + i] = static_cast<std::byte>(end >> (8 * i));
  }
  return bytes;
}

// Milliseconds come from (end - start) × period_ns / 1e6. For 80 ns ticks, 100000 × 80 = 8e6 ns =
// 8 ms. For the wide case, the high halves cancel, leaving 0x989680 = 10,000,000 ticks, which is
// 10 ms.
TEST(TimerReadback, TicksBecomeMilliseconds) {
  const struct {
    const char* name;
    std::uint64_t start;
    std::uint64_t end;
    float period_ns;
    std::optional<float> ms;
  } cases[] = {
      {"one millisecond of nanosecond ticks", 5'000, 1'005'000, 1.0F, 1.0F},
      {"80 ns ticks", 0, 100'000, 80.0F, 8.0F},
      {"wide counters", 0xFFFF'FFFF'0000'0000ULL, 0xFFFF'FFFF'0098'9680ULL, 1.0F, 10.0F},
      {"end before start is 0, read as nothing", 2'000, 1'000, 1.0F, std::nullopt},
      {"no time passed", 7, 7, 1.0F, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerShared shared;
    // Setting pending first lets the case confirm that store_readback clears it.
    shared.pending = true;
    const auto bytes = timestamps(c.start, c.end);
    store_readback(shared, c.period_ns, std::span<const std::byte>(bytes));
    EXPECT_FALSE(shared.pending);
    EXPECT_EQ(last_ms(shared), c.ms);
  }
}

TEST(TimerReadback, FailedMappingKeepsTheLastTime) {
  TimerShared shared;
  EXPECT_EQ(last_ms(shared), std::nullopt) << "nothing before the first read-back";
  const auto bytes = timestamps(0, 2'000'000);
  store_readback(shared, 1.0F, std::span<const std::byte>(bytes));
  ASSERT_EQ(last_ms(shared), 2.0F);

  // A mapping error and an 8-byte span both clear pending and leave the earlier 2 ms reading in
  // place.
  shared.pending = true;
  store_readback(shared, 1.0F, std::unexpected(gpu::MapError::DeviceLost));
  EXPECT_FALSE(shared.pending);
  EXPECT_EQ(last_ms(shared), 2.0F);

  shared.pending = true;
  store_readback(shared, 1.0F, std::span<const std::byte>(bytes).first(8));
  EXPECT_FALSE(shared.pending) << "a short mapping counts as failed";
  EXPECT_EQ(last_ms(shared), 2.0F);
}

}  // namespace
}  // namespace vexa_render::timing
