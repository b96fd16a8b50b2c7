#include <gtest/gtest.h>

#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim::game {
namespace {

using vexa_core::world::PlayerId;
using vexa_core::world::Scope;

TEST(GameEvent, TagsFollowTheHandlerTable) {
  EXPECT_EQ(game_event_count, 35U);
  const std::pair<GameEvent, std::string_view> cases[] = {
      {events::PlayerJoin{}, "on_player_join"}, {events::Timer{}, "on_timer"},
      {events::Body{}, "on_body"},              {events::RoundStart{}, "on_round_start"},
      {events::Announce{}, ""},                 {events::LaunchFull{}, "on_launch_full"}};
  const std::uint8_t tags[] = {0, 7, 20, 28, 31, 34};
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(event_tag(cases[n].first), tags[n]) << cases[n].second;
    EXPECT_EQ(handler_name(cases[n].first), cases[n].second);
  }
}

TEST(GameRuntime, EmitsPlayerEventsInThePlayersScopeAndUnknownPlayersInTheLobby) {
  GameRuntime runtime;
  runtime.players[PlayerId{4}].scope = Scope::arena(2);
  runtime.emit_player(PlayerId{4}, events::Respawn{PlayerId{4}});
  runtime.emit_player(PlayerId{9}, events::Respawn{PlayerId{9}});
  ASSERT_EQ(runtime.events.size(), 2U);
  EXPECT_EQ(runtime.events[0].scope, Scope::arena(2));
  EXPECT_EQ(runtime.events[1].scope, Scope::lobby());
}

TEST(GameRuntime, KeepsNoEventsWhenItDoesNotQueueThem) {
  GameRuntime runtime;
  runtime.queue_events = false;
  runtime.emit(Scope::lobby(), events::RoundStart{});
  EXPECT_TRUE(runtime.events.empty());
}

}  // namespace
}  // namespace vexa_sim::game
