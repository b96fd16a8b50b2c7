/*
 * Checks the SplitMix64 step against the known first outputs from state 0, and checks that
 * spawner_draw is a float built from a full draw's top bits. It also checks that spawner_state
 * gives different starting states for each generation and instance.
 */
#include <gtest/gtest.h>

#include "vexa_sim/random.hpp"

namespace vexa_sim {
namespace {

TEST(SplitMix64, MatchesTheReferenceSequence) {
  // The first outputs of SplitMix64 from state 0, as published with the algorithm.
  std::uint64_t state = 0;
  EXPECT_EQ(splitmix64_next(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(splitmix64_next(state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(splitmix64_next(state), 0x06c45d188009454fULL);
}

TEST(SplitMix64, SpawnerDrawIsTheTop24BitsOfTheFullDraw) {
  for (std::uint64_t seed : {0ULL, 1ULL, 0xdeadbeefULL, ~0ULL}) {
    std::uint64_t full = seed;
    std::uint64_t spawner = seed;
    for (int n = 0; n < 100; ++n) {
      // Shifting by 40 keeps the top 24 of the 64 bits; multiplying the draw by 2^24 must give
      // them back exactly.
      const std::uint64_t expected_bits = splitmix64_next(full) >> 40;
      const float draw = spawner_draw(spawner);
      ASSERT_GE(draw, 0.0F);
      ASSERT_LT(draw, 1.0F);
      ASSERT_EQ(static_cast<std::uint64_t>(draw * 16777216.0F), expected_bits);
    }
    // Both states must advance the same way, so a spawner draw uses up exactly one full step.
    EXPECT_EQ(full, spawner);
  }
}

TEST(SplitMix64, SpawnerStatesDifferPerGenerationAndInstance) {
  const std::uint64_t lobby = spawner_state(7, 1, false, 0);
  // The lobby state comes from the seed and golden_gamma alone, with generation and instance left
  // out.
  EXPECT_EQ(lobby, (7 + golden_gamma) ^ golden_gamma);
  EXPECT_EQ(spawner_state(7, 0, true, 2), 7 ^ ((3 * 0x5851f42d4c957f2dULL) ^ golden_gamma));
  EXPECT_NE(spawner_state(7, 1, true, 0), spawner_state(7, 2, true, 0));
  EXPECT_NE(spawner_state(7, 1, true, 0), spawner_state(7, 1, true, 1));
}

}  // namespace
}  // namespace vexa_sim
