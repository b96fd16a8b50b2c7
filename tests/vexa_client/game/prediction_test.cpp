// Snapshots, the server clock and time scale, interpolation, reconciliation
// and the smoothed own view.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "game_fixture.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_game/landscape/landscape.hpp"

namespace vexa_client::game::testing {
namespace {

using vexa_core::Vec3;
using vexa_core::world::Transform;

TEST(Snapshots, NothingMovesBeforeTheOwnPlayerIsKnownThenInputsStartAtOne) {
  MemoryGame view;
  view.events.push(net::Connected{});
  view.push(welcome_msg(PlayerId{7}));
  view.push(snapshot_msg(50, {player_state(PlayerId{9}, NetId{90}, {3, 1, 0})}));
  view.frames(10);
  EXPECT_TRUE(view.sent_of<ClientMsg::Input>().empty());
  EXPECT_FALSE(view.game.own.ready);
  EXPECT_EQ(view.game.sim.tick, 0U);
  EXPECT_GE(view.game.clock, 9.0);  // the clock runs all the same
  ASSERT_EQ(view.game.snapshots.size(), 1U);
  // The other player is kept with the snapshot; no own player, so all are others.
  ASSERT_EQ(view.game.snapshots.back().players.size(), 1U);
  EXPECT_EQ(view.game.snapshots.back().players[0].character, NetId{90});

  view.push(snapshot_msg(51, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}), player_state(PlayerId{9}, NetId{90}, {3, 1, 0})}));
  view.frames(3);
  EXPECT_TRUE(view.game.own.ready);
  EXPECT_EQ(view.game.own_net_id, NetId{70});
  const auto inputs = view.sent_of<ClientMsg::Input>();
  ASSERT_EQ(inputs.size(), 3U);
  EXPECT_EQ(inputs[0].seq, 1U);
  EXPECT_EQ(inputs[2].seq, 3U);
  EXPECT_EQ(view.game.pending_inputs.size(), 3U);
  // Only other players are kept with the snapshot.
  ASSERT_EQ(view.game.snapshots.back().players.size(), 1U);
  EXPECT_EQ(view.game.snapshots.back().players[0].character, NetId{90});
  EXPECT_TRUE(view.game.snapshots.back().objects.empty());
}

TEST(Snapshots, PendingInputsAreAcknowledgedAndNeverMoreThan120) {
  MemoryGame view;
  view.go_online();
  view.frames(130);
  EXPECT_EQ(view.game.pending_inputs.size(), 120U);
  EXPECT_EQ(view.game.pending_inputs.front().first, view.game.input_seq - 119);

  const std::uint32_t acked = view.game.input_seq - 5;
  view.push(snapshot_msg(300, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, acked)}));
  view.game.update(0.0F, view.input);
  EXPECT_EQ(view.game.pending_inputs.size(), 5U);
  EXPECT_EQ(view.game.pending_inputs.front().first, acked + 1);
  // The mirror stands at the snapshot's tick plus the inputs it replayed.
  EXPECT_EQ(view.game.sim.tick, 305U);
}

TEST(Snapshots, StaleSnapshotsAreIgnoredAndFortyAreKept) {
  MemoryGame view;
  view.go_online();
  view.push(snapshot_msg(100, {player_state(PlayerId{7}, NetId{70}, {5, 1, 5})}));  // same tick as the first
  view.game.update(0.0F, view.input);
  EXPECT_EQ(view.game.snapshots.size(), 1U);
  EXPECT_NE(view.game.own_state->state.position, (Vec3{5, 1, 5}));

  for (std::uint64_t tick = 101; tick <= 141; ++tick) view.push(snapshot_msg(tick));
  view.game.update(0.0F, view.input);
  ASSERT_EQ(view.game.snapshots.size(), 40U);
  EXPECT_EQ(view.game.snapshots.front().tick, 102U);
  EXPECT_EQ(view.game.snapshots.back().tick, 141U);
}

// A view online with 120 inputs sent and none acknowledged, walking forward,
// reconciled with a state at {0, 1, 0} of tick 105.
void with_120_pending(MemoryGame& view) {
  view.input.move = {0.0F, 1.0F};
  view.go_online();
  view.frames(130);
  ASSERT_EQ(view.game.pending_inputs.size(), 120U);
  const std::uint32_t oldest = view.game.pending_inputs.front().first;
  view.push(snapshot_msg(105, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, oldest - 1)}));
  view.game.update(0.0F, view.input);
}

TEST(Reconciliation, AFrameOfOwnStatesReplaysThePendingInputsOnce) {
  MemoryGame view;
  with_120_pending(view);
  const std::uint32_t oldest = view.game.pending_inputs.front().first;

  // The ordinary frame: one own state, every pending input replayed.
  std::uint64_t before = view.game.replayed_inputs;
  view.push(snapshot_msg(110, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, oldest - 1)}));
  view.game.update(0.0F, view.input);
  EXPECT_EQ(view.game.replayed_inputs - before, 120U);

  // A flood of own states that acknowledge nothing: still one replay.
  before = view.game.replayed_inputs;
  for (std::uint64_t tick = 111; tick < 161; ++tick) {
    view.push(snapshot_msg(tick, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, oldest - 1)}));
  }
  view.game.update(0.0F, view.input);
  EXPECT_EQ(view.game.replayed_inputs - before, 120U) << "50 own states, 120 inputs pending";
  EXPECT_EQ(view.game.own_state->state.position, (Vec3{0, 1, 0}));
  EXPECT_EQ(view.game.sim.tick, 160U + 120U);
  EXPECT_EQ(view.game.snapshots.back().tick, 160U);
}

// Messages that go between a server's snapshots and leave the world the
// replay meets in place, each with the own player at hand.
struct Between {
  const char* name;
  ServerMsg message;
};

// A chunk of one solid block where the own player walks, as a server streams it.
vexa_game::landscape::Chunk ground_chunk() {
  vexa_game::landscape::Landscape landscape;
  vexa_game::landscape::LandscapeObject ground;
  ground.id = NetId{0x100001};
  ground.position = {0.0F, -0.5F, 0.0F};
  ground.size = {60.0F, 1.0F, 60.0F};
  landscape.insert(std::nullopt, ground);
  return *landscape.chunk(vexa_game::landscape::cell_of(ground.position));
}

std::vector<Between> messages_between() {
  vexa_game::landscape::LandscapeObject far;
  far.id = NetId{4000000000U};
  far.position = {500.0F, 10.0F, 500.0F};
  far.size = {100.0F, 20.0F, 100.0F};
  return {
      {"an effect", ServerMsg{ServerMsg::ServerEffect{"", std::nullopt}}},
      {"a screen text", ServerMsg{ServerMsg::Show{"top", "текст", {1, 1, 1}}}},
      {"a notice", ServerMsg{ServerMsg::Notice{"заметка"}}},
      {"an announcement", ServerMsg{ServerMsg::Announce{"объявление"}}},
      {"a look", ServerMsg{ServerMsg::Look{PlayerId{9}, {}}}},
      {"landscape chunks", ServerMsg{ServerMsg::Chunks{{ground_chunk()}}}},
      {"landscape unloaded", ServerMsg{ServerMsg::UnloadChunks{{{0, 0}}}}},
      {"far chunks", ServerMsg{ServerMsg::ViewChunks{{ground_chunk()}}}},
      {"far chunks unloaded", ServerMsg{ServerMsg::UnloadViewChunks{{{0, 0}}}}},
      {"coarse objects", ServerMsg{ServerMsg::Coarse{{far}}}},
  };
}

// An effect, a text, a look or landscape between two own states starts no
// replay of its own: the frame's one replay after its messages meets the
// newest world, so a frame of pairs costs what a frame of own states does.
TEST(Reconciliation, AFrameOfOwnStatesWithOtherMessagesBetweenReplaysThePendingInputsOnce) {
  for (const Between& between : messages_between()) {
    SCOPED_TRACE(between.name);
    MemoryGame view;
    with_120_pending(view);
    const std::uint32_t oldest = view.game.pending_inputs.front().first;
    const std::uint64_t before = view.game.replayed_inputs;
    for (std::uint64_t tick = 110; tick < 160; ++tick) {
      view.push(snapshot_msg(tick, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, oldest - 1)}));
      view.push(between.message);
    }
    view.game.update(0.0F, view.input);
    EXPECT_EQ(view.game.replayed_inputs - before, 120U) << "50 pairs, 120 inputs pending";
    EXPECT_EQ(view.game.sim.tick, 159U + 120U);
    EXPECT_EQ(view.game.snapshots.back().tick, 159U);
  }
}

// The prediction after a run of snapshots handled one a frame and the same
// run handled in one frame: the replay of the newest own state is all that
// counts, whatever came before it, and what goes between the snapshots
// (effects, texts, looks, landscape) changes nothing of it.
TEST(Reconciliation, SnapshotsOneAFrameOrAllInOneFrameEndAlike) {
  // A snapshot: its tick after 110, the own position or none for a snapshot
  // without the own player, its inputs acknowledged past the oldest pending.
  struct Own {
    std::uint64_t tick_past;
    std::optional<Vec3> position;
    std::uint32_t acked_past;
  };
  using Item = std::variant<Own, ServerMsg>;
  const auto own = [](std::uint64_t tick_past, Vec3 position, std::uint32_t acked_past) {
    return Item{Own{tick_past, position, acked_past}};
  };
  const auto between = [](std::string_view name) {
    for (Between& message : messages_between()) {
      if (message.name == name) return Item{std::move(message.message)};
    }
    ADD_FAILURE() << "no message " << name;
    return Item{};
  };
  struct Case {
    const char* name;
    std::vector<Item> run;
  };
  const Case cases[] = {
      {"acknowledging nothing", {own(1, {0, 1, 0}, 0), own(2, {0, 1, 0.1F}, 0), own(3, {0, 1, 0.2F}, 0)}},
      {"acknowledging as they go", {own(1, {0, 1, 0}, 10), own(2, {0, 1, 0.5F}, 20), own(3, {0.25F, 1, 1}, 35)}},
      {"the own player missing from the last",
       {own(1, {0, 1, 0}, 0), own(2, {0, 1, 0.3F}, 0), Own{3, std::nullopt, 0}, Own{4, std::nullopt, 0}}},
      {"a stale snapshot last", {own(2, {0, 1, 0.5F}, 3), own(1, {9, 1, 9}, 90)}},
      {"effects, screen texts and looks between",
       {own(1, {0, 1, 0}, 5), between("an effect"), between("a screen text"), own(2, {0, 1, 0.2F}, 10),
        between("a look"), between("a notice"), between("an effect"), own(3, {0.1F, 1, 0.4F}, 15),
        between("a screen text")}},
      {"landscape streamed in and out between",
       {own(1, {0, 1, 0}, 0), between("landscape chunks"), own(2, {0, 1, 0.1F}, 10), between("far chunks"),
        between("coarse objects"), own(3, {0, 1, 0.3F}, 20), between("landscape unloaded"),
        between("far chunks unloaded"), own(4, {0, 1, 0.4F}, 30), between("landscape chunks"), own(5, {0, 1, 0.5F}, 40),
        between("an effect")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryGame one_a_frame;
    MemoryGame all_in_one;
    with_120_pending(one_a_frame);
    with_120_pending(all_in_one);
    const std::uint32_t oldest = all_in_one.game.pending_inputs.front().first;
    for (const Item& item : c.run) {
      ServerMsg message;
      if (const auto* snapshot = std::get_if<Own>(&item)) {
        std::vector<vexa_net::PlayerState> players{player_state(PlayerId{9}, NetId{90}, {3, 1, 0})};
        if (snapshot->position) {
          players.push_back(
              player_state(PlayerId{7}, NetId{70}, *snapshot->position, oldest - 1 + snapshot->acked_past));
        }
        message = snapshot_msg(110 + snapshot->tick_past, players);
      } else {
        message = std::get<ServerMsg>(item);
      }
      one_a_frame.push(message);
      one_a_frame.game.update(0.0F, one_a_frame.input);
      all_in_one.push(message);
    }
    all_in_one.game.update(0.0F, all_in_one.input);

    // Twice: as the run left them, and after one more tick predicted from there.
    for (int tick = 0; tick < 2; ++tick) {
      const Game& a = one_a_frame.game;
      const Game& b = all_in_one.game;
      EXPECT_EQ(a.pending_inputs.size(), b.pending_inputs.size());
      EXPECT_EQ(a.pending_inputs.front().first, b.pending_inputs.front().first);
      EXPECT_EQ(a.sim.tick, b.sim.tick);
      const auto state_a = a.sim.player_state(PlayerId{7});
      const auto state_b = b.sim.player_state(PlayerId{7});
      ASSERT_TRUE(state_a && state_b);
      EXPECT_EQ(state_a->second.position, state_b->second.position);
      EXPECT_TRUE(state_a->second == state_b->second) << "the whole character state";
      EXPECT_EQ(a.own.position, b.own.position);
      // A run of moves adds up to its sum but for rounding.
      for (const auto& [x, y] : {std::pair{a.own.prev_position, b.own.prev_position},
                                 std::pair{a.own.correction, b.own.correction}}) {
        EXPECT_NEAR(x.x, y.x, 1e-5F);
        EXPECT_NEAR(x.y, y.y, 1e-5F);
        EXPECT_NEAR(x.z, y.z, 1e-5F);
      }
      EXPECT_EQ(a.snapshots.back().tick, b.snapshots.back().tick);
      one_a_frame.frames();
      all_in_one.frames();
    }
  }
}

// A welcome has the due replay done first: a welcome to another game after an
// own state of the old one starts the new game with nothing of the old state.
TEST(Reconciliation, AWelcomeAfterAnOwnStateInOneFrameStartsTheNewGameUnreconciled) {
  MemoryGame view;
  with_120_pending(view);
  view.push(snapshot_msg(110, {player_state(PlayerId{7}, NetId{70}, {5, 1, 5})}));
  view.push(welcome_msg(PlayerId{8}));
  view.game.update(0.0F, view.input);
  EXPECT_EQ(view.game.own_id, PlayerId{8});
  EXPECT_FALSE(view.game.own.ready);
  EXPECT_FALSE(view.game.own_state.has_value());
  EXPECT_TRUE(view.game.pending_inputs.empty());

  view.push(snapshot_msg(3, {player_state(PlayerId{8}, NetId{80}, {1, 1, 1})}));
  view.game.update(0.0F, view.input);
  EXPECT_TRUE(view.game.own.ready);
  EXPECT_EQ(view.game.own.position, (Vec3{1, 1, 1}));  // nothing pending: the server's state itself
  EXPECT_EQ(view.game.sim.tick, 3U);
}

// So does a refusal, which ends the connection: the built-in game it falls
// back to keeps its own start, never the server's last own state.
TEST(Reconciliation, ARefusalAfterAnOwnStateInOneFrameLeavesTheBuiltInGameAtItsStart) {
  MemoryGame view;
  with_120_pending(view);
  const Game offline = Game::offline();
  const Vec3 start = offline.sim.player_position(*offline.own_id).value();
  view.push(snapshot_msg(110, {player_state(PlayerId{7}, NetId{70}, start + Vec3{5, 0, 5})}));
  view.push(ServerMsg{ServerMsg::Refused{"мест нет"}});
  view.game.update(0.0F, view.input);
  ASSERT_TRUE(view.game.status.is<Status::Offline>());
  EXPECT_EQ(view.game.sim.player_position(*view.game.own_id), start);
  EXPECT_EQ(view.game.own.position, start);
}

TEST(ServerClock, OffsetSmoothsUnlessFarOffAndTheBacklogSetsTheTimeScale) {
  EXPECT_DOUBLE_EQ(smoothed_clock_offset(std::nullopt, 500, 100.0), 400.0);
  EXPECT_DOUBLE_EQ(smoothed_clock_offset(400.0, 510, 100.0), 401.0);  // 10 % of 10
  EXPECT_DOUBLE_EQ(smoothed_clock_offset(400.0, 559, 100.0), 405.9);
  EXPECT_DOUBLE_EQ(smoothed_clock_offset(400.0, 560, 100.0), 460.0);  // 60 off: replaced
  EXPECT_DOUBLE_EQ(smoothed_clock_offset(400.0, 440, 100.0), 340.0);

  EXPECT_FLOAT_EQ(smoothed_backlog(std::nullopt, 5), 5.0F);
  EXPECT_FLOAT_EQ(smoothed_backlog(5.0F, -5), 4.0F);

  struct Case {
    float backlog;
    float scale;
  };
  for (const Case c : {Case{0, 1.06F}, Case{2, 1.0F}, Case{10, 0.97F}, Case{-10, 1.12F}, Case{3, 0.985F},
                       Case{1, 1.03F}}) {
    EXPECT_FLOAT_EQ(time_scale_for(c.backlog), c.scale) << c.backlog;
  }
}

TEST(ServerClock, AGameWithoutBacklogRunsFaster) {
  MemoryGame view;
  view.go_online();
  view.push(snapshot_msg(101, {player_state(PlayerId{7}, NetId{70}, {0, 1, 0}, 0, 0)}));
  view.frames();
  ASSERT_TRUE(view.game.backlog.has_value());
  EXPECT_FLOAT_EQ(*view.game.backlog, 1.8F);  // 2 then 10 % towards 0
  EXPECT_FLOAT_EQ(view.game.time_scale, time_scale_for(1.8F));
  EXPECT_GT(view.game.time_scale, 1.0F);
}

Snapshot at(std::uint64_t tick, std::vector<std::pair<NetId, Transform>> transforms = {}) {
  Snapshot snapshot;
  snapshot.tick = tick;
  snapshot.transforms = std::move(transforms);
  return snapshot;
}

Transform placed(Vec3 position) {
  Transform transform;
  transform.translation = position;
  return transform;
}

TEST(Interpolation, TheRenderTickIsSevenBehindTheServerAndClamped) {
  std::deque<Snapshot> snapshots{at(100), at(104), at(110)};
  EXPECT_FALSE(interpolate(snapshots, std::nullopt, 0.0).has_value());
  EXPECT_FALSE(interpolate(std::deque<Snapshot>{}, 0.0, 0.0).has_value());

  struct Case {
    const char* name;
    double offset;
    double clock;
    std::uint64_t from;
    std::uint64_t to;
    double tick;
    float alpha;
  };
  const Case cases[] = {
      {"before the oldest", 50.0, 10.0, 100, 100, 100.0, 1.0F},
      {"between two", 100.0, 9.0, 100, 104, 102.0, 0.5F},
      {"on a snapshot", 100.0, 11.0, 100, 104, 104.0, 1.0F},
      {"fraction of a tick", 100.0, 14.5, 104, 110, 107.5, 0.5833333F},
      {"after the newest", 300.0, 0.0, 104, 110, 110.0, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = interpolate(snapshots, c.offset, c.clock);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->from->tick, c.from);
    EXPECT_EQ(result->to->tick, c.to);
    EXPECT_DOUBLE_EQ(result->tick, c.tick);
    EXPECT_FLOAT_EQ(result->alpha, c.alpha);
  }
}

TEST(Interpolation, ObjectsBlendBetweenTheTwoSnapshots) {
  Transform turned = placed({10, 0, 0});
  turned.rotation = {0, std::sin(0.5F), 0, std::cos(0.5F)};  // 1 rad about +Y
  turned.scale = {2, 2, 2};
  const Snapshot from = at(100, {{NetId{1}, placed({0, 0, 0})}, {NetId{3}, placed({5, 5, 5})}});
  const Snapshot to = at(104, {{NetId{1}, turned}, {NetId{2}, placed({7, 0, 0})}});
  const Interpolation between{&from, &to, 101.0, 0.25F};

  const auto first = between.moved(NetId{1});
  ASSERT_TRUE(first.has_value());
  EXPECT_FLOAT_EQ(first->translation.x, 2.5F);
  EXPECT_NEAR(first->rotation.y, std::sin(0.125F), 1e-5);  // a quarter of the turn
  EXPECT_EQ(first->scale, (Vec3{2, 2, 2}));

  const auto only_in_to = between.moved(NetId{2});
  ASSERT_TRUE(only_in_to.has_value());
  EXPECT_EQ(only_in_to->translation, (Vec3{7, 0, 0}));
  EXPECT_FALSE(between.moved(NetId{3}).has_value());  // gone from `to`: not moved
}

TEST(OwnView, StairsRiseSmoothlyAndLongJumpsSnap) {
  OwnView view{{0, 0, 0}, {0, 0, 0}, {}, 0, 0, true, true};
  advance_own_view(view, {0, 0.3F, 0.1F}, true, false);  // a stair step up
  EXPECT_FLOAT_EQ(view.step_offset, -0.3F);
  // The drawn height starts where it was and rises as the offset decays.
  view.prev_step_offset = view.step_offset;
  view.prev_position = view.position;
  advance_own_view(view, {0, 0.3F, 0.2F}, true, false);
  const float decay = std::max(15.0F * 0.3F, 2.0F) / 60.0F;
  EXPECT_FLOAT_EQ(view.step_offset, -0.3F + decay);

  OwnView steep{{0, 0, 0}, {0, 0, 0}, {}, 0, 0, true, true};
  advance_own_view(steep, {0, 0.5F, 0}, true, false);
  EXPECT_FLOAT_EQ(steep.step_offset, -0.35F);  // clamped

  OwnView airborne{{0, 0, 0}, {0, 0, 0}, {}, 0, 0, false, true};
  advance_own_view(airborne, {0, 0.3F, 0}, true, false);
  EXPECT_FLOAT_EQ(airborne.step_offset, 0.0F);  // landing is not a stair

  OwnView riding{{0, 0, 0}, {0, 0, 0}, {}, 0, 0, true, true};
  advance_own_view(riding, {0, 0.3F, 0}, true, true);
  EXPECT_FLOAT_EQ(riding.step_offset, 0.0F);  // a lift carries, it is no stair

  OwnView teleported{{0, 0, 0}, {0, 0, 0}, {}, 0, -0.2F, true, true};
  advance_own_view(teleported, {3.1F, 0, 0}, true, false);
  EXPECT_EQ(teleported.prev_position, (Vec3{3.1F, 0, 0}));
  EXPECT_FLOAT_EQ(teleported.step_offset, 0.0F);
  EXPECT_EQ(smoothed_position(teleported, 0.0F), (Vec3{3.1F, 0, 0}));
}

TEST(OwnView, ReconciliationHidesSmallCorrectionsAndShowsLargeOnes) {
  OwnView view;
  reconcile_own_view(view, {1, 2, 3});
  EXPECT_TRUE(view.ready);
  EXPECT_EQ(view.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(view.correction, (Vec3{}));

  reconcile_own_view(view, {1.5F, 2, 3});
  EXPECT_EQ(view.position, (Vec3{1.5F, 2, 3}));
  EXPECT_EQ(view.correction, (Vec3{-0.5F, 0, 0}));
  EXPECT_EQ(smoothed_position(view, 0.5F), (Vec3{1, 2, 3}));  // drawn where it was

  reconcile_own_view(view, {4.5F, 2, 3});  // 3.5 m of correction in all: not hidden
  EXPECT_EQ(view.correction, (Vec3{}));
  EXPECT_EQ(smoothed_position(view, 0.5F), (Vec3{4.5F, 2, 3}));
}

TEST(OwnView, TheCorrectionDecaysWithFrameTime) {
  MemoryGame view;
  view.go_online();
  view.game.own.correction = {1, 0, 0};
  view.game.update(0.1F, view.input);
  EXPECT_NEAR(view.game.own.correction.x, std::exp(-1.2F), 1e-6);
}

}  // namespace
}  // namespace vexa_client::game::testing
