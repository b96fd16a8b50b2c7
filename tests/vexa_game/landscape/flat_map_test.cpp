// The open-addressing map of the landscape against the standard hash map, over
// random insertions and erasures with a hash that piles keys into long runs, so
// that erasing has to shift entries back across runs and the wrap of the array.

#include "vexa_game/landscape/flat_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace vexa_game::landscape {
namespace {

struct ClumpingHash {
  std::size_t operator()(std::uint32_t key) const { return (key % 5) * 7 + 13; }
};

TEST(LandscapeFlatMap, MatchesTheStandardMapThroughInsertionsAndErasures) {
  FlatMap<std::uint32_t, std::uint32_t, ClumpingHash> map;
  std::unordered_map<std::uint32_t, std::uint32_t> reference;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const std::uint32_t key = random() % 300;
    if (random() % 3 == 0) {
      EXPECT_EQ(map.erase(key), reference.erase(key) == 1) << "step " << step;
    } else {
      map[key] = static_cast<std::uint32_t>(step);
      reference[key] = static_cast<std::uint32_t>(step);
    }
    ASSERT_EQ(map.size(), reference.size()) << "step " << step;
    if (step % 97 != 0) continue;
    for (std::uint32_t probe = 0; probe < 300; ++probe) {
      const auto expected = reference.find(probe);
      const std::uint32_t* found = map.find(probe);
      ASSERT_EQ(found != nullptr, expected != reference.end()) << "key " << probe << " at step " << step;
      if (found != nullptr) {
        EXPECT_EQ(*found, expected->second) << "key " << probe;
      }
    }
  }
  std::size_t visited = 0;
  map.for_each([&](std::uint32_t key, std::uint32_t value) {
    ++visited;
    EXPECT_EQ(reference.at(key), value);
  });
  EXPECT_EQ(visited, reference.size());
}

}  // namespace
}  // namespace vexa_game::landscape
