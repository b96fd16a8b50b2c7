/*
 * Tests the game event variant and GameRuntime's event queue: each event's tag and handler name,
 * the text describe produces for it, the scope emit_player assigns to an event, and the switch
 * that turns queueing off.
 */
#include <gtest/gtest.h>

#include "vexa_sim/game/game_runtime.hpp"

namespace vexa_sim::game {
namespace {

using vexa_core::world::PlayerId;
using vexa_core::world::Scope;

// Tags follow the variant's order across all 35 event types, sampled here. Announce maps to an
// empty handler name, since no script handler receives it.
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

// describe prints the handler name followed by each field. A NetId is prefixed with '#', and a
// missing optional, null pointer or empty list prints '-'. A vector prints in parentheses, text
// arguments are quoted, and player lists are joined with commas.
TEST(GameEvent, DescribesItsNameAndEveryFieldInOrder) {
  using vexa_core::world::NetId;
  using vexa_core::world::Scalar;
  auto leaving = std::make_shared<PlayerInfo>();
  leaving->name = "Гость";
  const std::pair<GameEvent, std::string_view> cases[] = {
      {events::Touch{NetId{3}, PlayerId{5}}, "on_touch #3 5"},
      {events::PlayerLeave{PlayerId{4}, leaving}, "on_player_leave 4 Гость"},
      {events::PlayerLeave{PlayerId{4}, nullptr}, "on_player_leave 4 -"},
      {events::Timer{"tick", std::nullopt}, "on_timer tick -"},
      {events::Activated{"lever", true}, "on_activated lever true"},
      {events::UseItem{PlayerId{1}, "bow", {1.5F, 0.0F, -2.0F}, 0.25F}, "on_use_item 1 bow (1.5, 0, -2) 0.25"},
      {events::Action{PlayerId{2}, "jump", {Scalar::number(3), Scalar::boolean(false), Scalar::text("да")}},
       "on_action 2 jump 3 false \"да\""},
      {events::RoundStart{}, "on_round_start"},
      {events::Announce{"Раунд!"}, "announce Раунд!"},
      {events::MatchStart{7, "поле", {PlayerId{0}, PlayerId{1}}}, "on_match_start 7 поле 0,1"},
      {events::LaunchFull{"площадка", {}}, "on_launch_full площадка -"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(describe(event), text);
}

// The event takes the scope recorded for its player, and player 9, absent from players, falls back
// to the lobby.
TEST(GameRuntime, EmitsPlayerEventsInThePlayersScopeAndUnknownPlayersInTheLobby) {
  GameRuntime runtime;
  runtime.players[PlayerId{4}].scope = Scope::arena(2);
  runtime.emit_player(PlayerId{4}, events::Respawn{PlayerId{4}});
  runtime.emit_player(PlayerId{9}, events::Respawn{PlayerId{9}});
  ASSERT_EQ(runtime.events.size(), 2U);
  EXPECT_EQ(runtime.events[0].scope, Scope::arena(2));
  EXPECT_EQ(runtime.events[1].scope, Scope::lobby());
}

// With queueing off, emit drops the event instead of storing it.
TEST(GameRuntime, KeepsNoEventsWhenItDoesNotQueueThem) {
  GameRuntime runtime;
  runtime.queue_events = false;
  runtime.emit(Scope::lobby(), events::RoundStart{});
  EXPECT_TRUE(runtime.events.empty());
}

}  // namespace
}  // namespace vexa_sim::game
