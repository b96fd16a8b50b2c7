// The offline loop's queue of events for the client scripts: the one rule
// both the client game view and headless games follow.

#include <gtest/gtest.h>

#include <string>

#include "vexa_game/bundled.hpp"
#include "vexa_sim/offline/offline_loop.hpp"

namespace vexa_sim::offline {
namespace {

using client_scripts::ClientEvent;

ClientEvent button(int number) { return ClientEvent{ClientEvent::Button{std::to_string(number)}}; }

TEST(OfflineLoop, ClientEventsWaitOnlyForClientScriptsAndTheNewest256Stay) {
  std::optional<client_scripts::ClientScripts> scripts;
  std::vector<ClientEvent> queue;
  queue_client_event(scripts, queue, button(0));
  EXPECT_TRUE(queue.empty()) << "without client scripts nobody would take it";

  std::optional<std::string> error;
  scripts = start_client_scripts(vexa_game::bundled(), error);
  ASSERT_TRUE(scripts.has_value()) << error.value_or("");
  for (int i = 0; i < 300; ++i) queue_client_event(scripts, queue, button(i));
  ASSERT_EQ(queue.size(), max_client_events);
  EXPECT_EQ(queue.front(), button(44));
  EXPECT_EQ(queue.back(), button(299));
}

TEST(OfflineLoop, ClientScriptsAreDueEverySixthTick) {
  EXPECT_FALSE(client_scripts_due(0, 5));
  EXPECT_TRUE(client_scripts_due(0, 6));
  EXPECT_TRUE(client_scripts_due(12, 19));
  EXPECT_FALSE(client_scripts_due(12, 17));
}

}  // namespace
}  // namespace vexa_sim::offline
