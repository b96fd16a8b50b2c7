// A warm offline game allocates nothing: the built-in game played through the
// offline loop, server scripts after every tick and client scripts every 6
// ticks, once its round is under way. Blocks are counted on this thread
// through the counting heap library.

#include <gtest/gtest.h>

#include "offline_game.hpp"
#include "vexa_heap_count/heap_count.hpp"

namespace vexa_sim {
namespace {

TEST(OfflineAllocation, WarmTicksOfTheBuiltInGameWithBothScriptsAllocateNothing) {
  testing::OfflineGame game;
  game.keep_outputs = false;
  ASSERT_TRUE(game.runner && game.client) << game.headless.runner_error.value_or("") << game.headless.client_error.value_or("");
  // Two players in the lobby's launch zone go to the arena at tick 121 and
  // its round starts at tick 301. The match's start, the round's and their
  // announcements allocate, as they happen once; the measured stretch is the
  // round itself, where the clock, the screen texts and the labels change
  // every second.
  game.add_helper(PlayerId{1}, "Гость");
  game.run_until(600);
  ASSERT_FALSE(game.own_scope().is_lobby()) << "the round should be under way";

  std::size_t client_runs = 0;
  const auto use = vexa_heap_count::thread_heap_use_of([&] {
    for (int n = 0; n < 360; ++n) {
      game.simulation.step();
      if (game.headless.after_step()) ++client_runs;
    }
  });
  EXPECT_EQ(use.allocations, 0U);
  EXPECT_EQ(client_runs, 60U);
  EXPECT_FALSE(game.screen_text("top").empty()) << "the client scripts show the round";
  EXPECT_TRUE(game.headless.loop.last.errors.empty());
  EXPECT_TRUE(game.headless.loop.last_client.errors.empty());
}

}  // namespace
}  // namespace vexa_sim
