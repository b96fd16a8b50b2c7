#include "vexa_client/channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// The two ways a sender drops what is queued: the items an arriving one
// makes void, asked oldest first or newest first (the rest keep their order,
// across the ring's wrap-around); each item is asked once.
TEST(Channel, DropsWhatIsQueuedAsTheSenderSays) {
  auto [sender, receiver] = make_channel<int>(8);
  for (int i = 0; i < 6; ++i) sender.push(i);
  for (int i = 0; i < 5; ++i) receiver.try_pop();  // the head near the ring's end
  for (int i = 6; i < 12; ++i) sender.push(i);   // 5..11, wrapped around
  std::vector<int> seen;
  ASSERT_TRUE(sender.push_dropping_if(100, [&](int& item) {
    seen.push_back(item);
    return item % 2 == 1;
  }));
  EXPECT_EQ(seen, (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
  sender.push(12);
  // Of those above 7, only the newest two are kept.
  seen.clear();
  int above_seven = 0;
  sender.drop_newest_first_if([&](int& item) {
    seen.push_back(item);
    return item > 7 && ++above_seven > 2;
  });
  sender.push(200);
  EXPECT_EQ(seen, (std::vector<int>{12, 100, 10, 8, 6}));
  std::vector<int> left;
  while (auto item = receiver.try_pop()) left.push_back(*item);
  EXPECT_EQ(left, (std::vector<int>{6, 100, 12, 200}));

  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.push_dropping_if(1, [](int&) { return true; }));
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
