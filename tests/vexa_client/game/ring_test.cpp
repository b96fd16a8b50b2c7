// The game view's queue: first in, first out across its wrap, its growth and
// a reservation made while wrapped.

#include <gtest/gtest.h>

#include <vector>

#include "vexa_client/game/ring.hpp"

namespace vexa_client::game {
namespace {

TEST(Ring, KeepsItsOrderWhileWrappingAndGrowing) {
  Ring<int> ring;
  std::vector<int> expected;
  int next = 0;
  // Uneven pushes and pops make the head wander round the array as it grows.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 3 + round % 5; ++i) {
      ring.push_back(next);
      expected.push_back(next++);
    }
    for (int i = 0; i < 2 + round % 3 && !ring.empty(); ++i) {
      ASSERT_EQ(ring.front(), expected.front());
      ring.pop_front();
      expected.erase(expected.begin());
    }
    if (round == 20) ring.reserve(ring.size() + 100);
    ASSERT_EQ(ring.size(), expected.size());
    ASSERT_EQ(ring.back(), expected.back());
    std::vector<int> seen;
    for (const int value : ring) seen.push_back(value);
    ASSERT_EQ(seen, expected) << "round " << round;
  }
  ring.clear();
  EXPECT_TRUE(ring.empty());
  ring.emplace_back(7);
  EXPECT_EQ(ring.front(), 7);
  EXPECT_EQ(ring.size(), 1U);
}

}  // namespace
}  // namespace vexa_client::game
