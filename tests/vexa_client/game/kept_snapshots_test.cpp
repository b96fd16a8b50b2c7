// The snapshots the game view keeps: forty of a normal size, fewer of a
// crowd, within a byte budget, never fewer than the two newest, and
// interpolation sound over the few kept.

#include "vexa_client/game/kept_snapshots.hpp"

#include <gtest/gtest.h>

#include <string>

#include "game_fixture.hpp"

namespace vexa_client::game::testing {
namespace {

constexpr std::size_t crowd_players = 1000;

// A snapshot of the own player and a crowd whose names alone take
// `name_bytes` together, each in its own block.
ServerMsg crowd_snapshot(std::uint64_t tick, std::size_t name_bytes) {
  std::vector<vexa_net::PlayerState> players{player_state(PlayerId{7}, NetId{70}, {0, 1, 0})};
  const std::string name(name_bytes / crowd_players, 'x');
  for (std::uint32_t k = 0; k < crowd_players; ++k) {
    auto player = player_state(PlayerId{100 + k}, NetId{1000 + k}, {static_cast<float>(k), 1, 0});
    player.name = name;
    players.push_back(std::move(player));
  }
  return snapshot_msg(tick, std::move(players));
}

std::vector<std::uint64_t> kept_ticks(const Game& game) {
  std::vector<std::uint64_t> ticks;
  for (const Snapshot& snapshot : game.snapshots) ticks.push_back(snapshot.tick);
  return ticks;
}

TEST(KeptSnapshots, CrowdsAreKeptWithinTheByteBudgetButNeverFewerThanTheTwoNewest) {
  struct Case {
    const char* name;
    std::size_t name_bytes;  // of one snapshot: a lower bound of its decoded size
    std::size_t fewest;
    std::size_t most;
  };
  // The entries and lists add under a tenth to the names here.
  const Case cases[] = {
      {"over half the budget each", max_kept_snapshot_bytes / 2 + (1 << 20), 2, 2},
      {"a tenth of the budget each", max_kept_snapshot_bytes / 10, 9, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryGame view;
    view.go_online();
    for (std::uint64_t tick = 101; tick <= 116; ++tick) {
      ServerMsg crowd = crowd_snapshot(tick, c.name_bytes);
      view.game.handle(crowd);
    }
    const auto ticks = kept_ticks(view.game);
    ASSERT_GE(ticks.size(), c.fewest);
    ASSERT_LE(ticks.size(), c.most);
    EXPECT_EQ(ticks.back(), 116U);
    EXPECT_EQ(ticks.front(), 116U + 1 - ticks.size()) << "the newest are kept, in order";
    EXPECT_EQ(view.game.snapshots.back().players.size(), crowd_players);

    // The crowd's storage is given back once it is past: forty snapshots of
    // a normal size are kept again, each its own small size.
    for (std::uint64_t tick = 117; tick <= 160; ++tick) {
      view.push(snapshot_msg(tick, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0})}));
    }
    for (int frame = 0; frame < 100 && view.game.snapshots.back().tick < 160; ++frame) view.frames();
    ASSERT_EQ(view.game.snapshots.size(), max_snapshots);
    EXPECT_EQ(view.game.snapshots.front().tick, 121U);
    for (const Snapshot& snapshot : view.game.snapshots) EXPECT_LT(snapshot.bytes, std::size_t{1} << 20);
  }
}

// With only the two newest kept, the render tick may fall before the oldest:
// the oldest is drawn as it is until the render tick reaches it, then the
// two blend.
TEST(KeptSnapshots, InterpolationOverTheTwoKeptCrowdsHoldsItsEndsAndBlendsBetween) {
  MemoryGame view;
  view.go_online();
  for (std::uint64_t tick = 101; tick <= 103; ++tick) {
    ServerMsg crowd = crowd_snapshot(tick * 10, max_kept_snapshot_bytes / 2 + (1 << 20));
    view.game.handle(crowd);
  }
  ASSERT_EQ(kept_ticks(view.game), (std::vector<std::uint64_t>{1020, 1030}));
  const Snapshot* oldest = &view.game.snapshots.front();
  const Snapshot* newest = &view.game.snapshots.back();
  struct Case {
    const char* name;
    double render_tick;
    const Snapshot* from;
    const Snapshot* to;
    double tick;
    float alpha;
  };
  const Case cases[] = {
      {"long before the oldest", 100.0, oldest, oldest, 1020.0, 1.0F},
      {"just before the oldest", 1019.5, oldest, oldest, 1020.0, 1.0F},
      {"between the two", 1024.0, oldest, newest, 1024.0, 0.4F},
      {"after the newest", 1100.0, oldest, newest, 1030.0, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The render tick is the server's estimate at the clock, 7 ticks back.
    const auto result = interpolate(view.game.snapshots, c.render_tick + interpolation_delay_ticks, 0.0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->from, c.from);
    EXPECT_EQ(result->to, c.to);
    EXPECT_DOUBLE_EQ(result->tick, c.tick);
    EXPECT_FLOAT_EQ(result->alpha, c.alpha);
  }
  // The view draws the crowd from them (the nearest, within a frame's budget).
  std::vector<Visual> drawn;
  view.frames();
  view.game.visuals(drawn);
  EXPECT_GT(drawn.size(), 200U);
}

}  // namespace
}  // namespace vexa_client::game::testing
