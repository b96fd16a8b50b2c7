// Player actions with their rate limits, script buttons and clicks, the
// client-script bridge and the presentation queues.

#include <gtest/gtest.h>

#include "game_fixture.hpp"

namespace vexa_client::game::testing {
namespace {

using vexa_core::Vec3;

TEST(RateLimits, PausesEndOnWholeTicksDespiteTheClocksFraction) {
  EXPECT_TRUE(rate_allows(117.0, 100.0, 17.0));
  EXPECT_FALSE(rate_allows(116.99, 100.0, 17.0));
  // Fractions that differ by a float's rounding between two frames.
  EXPECT_TRUE(rate_allows(117.0000002, 100.0000009, 17.0));
  // A last time of `never` allows the action at once.
  EXPECT_TRUE(rate_allows(0.0, never, 17.0));
}

TEST(RateLimits, UsesShareSeventeenTicksSelectingASlotIsFree) {
  MemoryGame view;
  view.go_online();
  view.sent();
  // Advances the given ticks, then tries a use on the same object.
  const auto use_after = [&](int ticks) {
    view.frames(ticks);
    return view.game.use_object(NetId{5});
  };
  EXPECT_TRUE(use_after(0));
  // Only 16 ticks have passed since the accepted use.
  EXPECT_FALSE(use_after(16));
  EXPECT_TRUE(use_after(1));  // 17 after the first accepted one
  EXPECT_TRUE(view.game.item_action(ItemAction{ItemAction::SelectSlot{1}}));  // never limited
  // A drop shares the use's pause, and the last use was accepted on this very tick.
  EXPECT_FALSE(view.game.item_action(ItemAction{ItemAction::DropItem{{0, 0, 1}}}));
  EXPECT_TRUE(use_after(17));
  EXPECT_FALSE(view.game.item_action(ItemAction{ItemAction::UseItem{{1, 2, 3}, 0.5F}}));

  int uses = 0;
  int items = 0;
  for (const auto& message : view.sent()) {
    uses += std::holds_alternative<ClientMsg::UseObject>(message.value) ? 1 : 0;
    items += std::holds_alternative<ClientMsg::Item>(message.value) ? 1 : 0;
  }
  // The uses accepted at 0, 17 and 34 ticks were sent. Of the item actions, only the slot
  // selection was sent.
  EXPECT_EQ(uses, 3);
  EXPECT_EQ(items, 1);
}

TEST(RateLimits, AnActionOfThirtyTicksMaySendAgainAfterThirtyTwo) {
  MemoryGame view;
  view.go_online();
  ASSERT_EQ(view.game.sim.game->actions.size(), 1U);
  ASSERT_EQ(view.game.sim.game->actions[0].interval, 30U);
  view.sent();
  EXPECT_TRUE(view.game.send_action("jump", {}));
  // 31 frames are still inside the pause; the 32nd frame allows the next send.
  view.frames(31);
  EXPECT_FALSE(view.game.send_action("jump", {}));
  view.frames(1);
  EXPECT_TRUE(view.game.send_action("jump", {vexa_core::world::Scalar::number(1)}));
  // An action the game does not declare is refused without any message.
  EXPECT_FALSE(view.game.send_action("нет такого", {}));
  const auto actions = view.sent_of<ClientMsg::Action>();
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_EQ(actions[1], (ClientMsg::Action{"jump", {vexa_core::world::Scalar::number(1)}}));
}

TEST(RateLimits, AUseWhileReconnectingIsRefusedButStillStartsThePause) {
  MemoryGame view;
  view.go_online();
  view.events.push(net::Closed{"сервер ушёл"});
  // Keeps the connection in Reconnecting for the frames that follow.
  view.game.connection_limits.opening = std::chrono::milliseconds(200);
  view.frames();
  ASSERT_TRUE(view.game.status.is<Status::Reconnecting>());
  EXPECT_FALSE(view.game.use_object(NetId{5}));
  const double first = view.game.last_use;
  // The refused use still stamped last_use with the current clock.
  EXPECT_EQ(first, view.game.clock);
  view.frames(16);
  EXPECT_FALSE(view.game.use_object(NetId{5}));
  EXPECT_EQ(view.game.last_use, first);  // refused by the pause
  view.frames(1);
  EXPECT_FALSE(view.game.use_object(NetId{5}));
  // 17 ticks after the stamp the pause had ended, so this refused use restarts it.
  EXPECT_GT(view.game.last_use, first);  // the pause was over: it starts again
}

TEST(Offline, ActionsActOnTheLocalSimulation) {
  Game game = Game::offline();
  game.update(frame_seconds, {});
  // Offline, a use counts as carried out even when no object has that id.
  EXPECT_TRUE(game.use_object(NetId{123456}));  // nothing there: carried out, refused by the simulation
  EXPECT_TRUE(game.item_action(ItemAction{ItemAction::SelectSlot{3}}));
  EXPECT_FALSE(game.send_action("нет такого", {}));
  ASSERT_NE(game.sim.player_info(PlayerId{0}), nullptr);
  // Selecting slot 3, which holds no item, leaves no slot selected.
  EXPECT_FALSE(game.sim.player_info(PlayerId{0})->selected_slot.has_value());  // no item in slot 3
  EXPECT_EQ(game.my_inventory().items.size(), game.sim.player_info(PlayerId{0})->inventory.size());
  EXPECT_FLOAT_EQ(game.my_eye_height(), 0.6F);
  EXPECT_FALSE(game.my_heading().has_value());  // a walker has none
  EXPECT_TRUE(game.my_position().has_value());
}

TEST(ClientEvents, NothingIsQueuedForAGameWithoutClientScripts) {
  MemoryGame view;
  view.push(welcome_msg(PlayerId{7}, vexa_game::validate::WorldKind::lobby(), small_game_json(false)));
  view.push(ServerMsg{ServerMsg::ServerEffect{"вспышка", std::nullopt}});
  view.frames();
  ASSERT_FALSE(view.game.client_scripts.has_value());
  // Without client scripts, clicks are not queued at all.
  view.game.click(std::string("дверь"), {1, 2, 3});
  EXPECT_TRUE(view.game.client_events.empty());
}

TEST(ClientEvents, TheQueueKeepsTheNewest256) {
  MemoryGame view;
  view.push(welcome_msg(PlayerId{7}));
  view.frames();  // no snapshot yet: the scripts do not run, events wait
  ASSERT_TRUE(view.game.client_scripts.has_value());
  // 300 clicks into a queue of 256 drop the oldest 44 (o0 to o43), so o44 is at the front.
  for (int i = 0; i < 300; ++i) view.game.click("o" + std::to_string(i), {});
  ASSERT_EQ(view.game.client_events.size(), max_client_events);
  const auto* oldest = std::get_if<ClientEvent::Click>(&view.game.client_events.front().value);
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->object, "o44");
}

TEST(ClientScripts, ButtonsEffectsAndActionsPassThroughTheBridge) {
  MemoryGame view;
  view.go_online();
  view.frames(6);
  ASSERT_EQ(view.game.script_buttons.size(), 1U);
  EXPECT_EQ(view.game.script_buttons[0], (std::pair<std::string, std::string>{"b1", "Жми"}));
  view.sent();

  // The button is matched by identifier, so its caption "Жми" finds nothing.
  view.game.press_button("Жми");  // a caption is no identifier
  EXPECT_TRUE(view.game.client_events.empty());
  view.game.press_button("b1");
  view.game.press_button("b1");
  view.push(ServerMsg{ServerMsg::ServerEffect{"вспышка", std::nullopt}});
  view.frames(6);
  // Both presses reached the script in one run; its two sends went through
  // the action's rate limit, so one message left.
  EXPECT_EQ(view.sent_of<ClientMsg::Action>().size(), 1U);
  // The effect pushed from the server reached the script, which turned it into a screen text.
  ASSERT_TRUE(view.game.client_scripts->texts().size() == 1U);
  EXPECT_EQ(view.game.client_scripts->texts()[0].second.text, "вспышка");
}

TEST(ClientScripts, TheyRunAtMostEverySixTicks) {
  MemoryGame view;
  view.go_online();
  const std::uint64_t first = view.game.last_script_tick;
  EXPECT_GT(first, 0U);
  view.frames(5);
  EXPECT_EQ(view.game.last_script_tick, first);
  // The update spans several ticks, yet the scripts run once, stamped with the newest tick.
  view.game.update(5.0F / 60.0F + 0.001F, view.input);  // several ticks in one update: one run
  EXPECT_EQ(view.game.last_script_tick, view.game.sim.tick);
}

TEST(Presentation, ScreenTextsTakeThreeAnchorsAndBlankClears) {
  Game game = Game::standby();
  game.show("top", "верх", {1, 0, 0});
  // "left" is not one of the three anchors, so it is ignored.
  game.show("left", "лево", {1, 0, 0});
  game.show("bottom", "низ", {0, 1, 0});
  EXPECT_EQ(game.screen_texts.size(), 2U);
  EXPECT_EQ(game.screen_texts.at("top").text, "верх");
  // Text that is only spaces removes the anchor's entry.
  game.show("top", "   ", {});
  EXPECT_EQ(game.screen_texts.count("top"), 0U);
  EXPECT_EQ(game.screen_texts.at("bottom").color, (Vec3{0, 1, 0}));
}

TEST(Presentation, RepeatedAnnouncementsRefreshAndOldOnesFade) {
  MemoryGame view;
  view.push(ServerMsg{ServerMsg::Notice{"раз"}});
  view.frames(10);
  view.push(ServerMsg{ServerMsg::Announce{"раз"}});
  view.frames();
  ASSERT_EQ(view.game.announcements.size(), 1U);
  // The first notice came at tick 0. The repeated announcement moved it to tick 10 instead of
  // adding a second entry.
  EXPECT_NEAR(view.game.announcements.front().first, 10.0, 0.01);  // the time of the second

  view.push(ServerMsg{ServerMsg::Notice{"два"}});
  view.push(ServerMsg{ServerMsg::Notice{"раз"}});
  view.frames();
  EXPECT_EQ(view.game.announcements.size(), 3U);

  // The clock is now at 429, and the oldest entry is at 10, so 419 ticks old. Three more frames
  // bring the clock to 432, where even the entries from tick 12 are 420 ticks old and go.
  view.frames(417);  // the clock at 429: none is 420 ticks old
  EXPECT_EQ(view.game.announcements.size(), 3U);
  view.frames(3);
  EXPECT_TRUE(view.game.announcements.empty());
}

}  // namespace
}  // namespace vexa_client::game::testing
