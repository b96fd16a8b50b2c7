#include "vexa_client/channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vexa_client {
namespace {

TEST(Channel, KeepsOrderAcrossGrowthAndWrapAround) {
  auto [sender, receiver] = make_channel<int>();
  int next_expected = 0;
  int next_pushed = 0;
  // Interleave pushes and pops so the ring wraps before it grows.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < round; ++i) ASSERT_TRUE(sender.push(next_pushed++));
    for (int i = 0; i < round / 2; ++i) ASSERT_EQ(receiver.try_pop(), next_expected++);
  }
  while (auto item = receiver.try_pop()) {
    ASSERT_EQ(*item, next_expected++);
  }
  EXPECT_EQ(next_expected, next_pushed);
}

TEST(Channel, EachEndSeesTheOtherGo) {
  auto [sender, receiver] = make_channel<std::string>();
  sender.push("last");
  EXPECT_FALSE(receiver.finished());
  sender.close();
  EXPECT_FALSE(receiver.sender_alive());
  EXPECT_FALSE(receiver.finished()) << "an item is still queued";
  EXPECT_EQ(receiver.try_pop(), "last");
  EXPECT_TRUE(receiver.finished());

  auto [sender2, receiver2] = make_channel<std::string>();
  { auto gone = std::move(receiver2); }
  EXPECT_FALSE(sender2.receiver_alive());
  EXPECT_FALSE(sender2.push("dropped"));
}

TEST(Channel, NotifiesOnPushAndOnSenderGone) {
  auto [sender, receiver] = make_channel<int>();
  int calls = 0;
  receiver.set_notify([&calls] { ++calls; });
  sender.push(1);
  sender.push(2);
  EXPECT_EQ(calls, 2);
  sender.close();
  EXPECT_EQ(calls, 3);
}

TEST(Channel, CrossesThreadsWithoutLoss) {
  auto [sender, receiver] = make_channel<int>();
  constexpr int count = 100000;
  std::thread producer([s = std::move(sender)]() mutable {
    for (int i = 0; i < count; ++i) s.push(i);
  });
  int expected = 0;
  while (!receiver.finished()) {
    if (auto item = receiver.try_pop()) {
      ASSERT_EQ(*item, expected++);
    }
  }
  producer.join();
  EXPECT_EQ(expected, count);
}

}  // namespace
}  // namespace vexa_client
