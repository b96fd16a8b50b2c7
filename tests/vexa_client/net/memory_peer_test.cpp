// Polling rules of a connection, over in-memory queues: the order of events,
// one Closed at most, and a network side that vanished without a last word.

#include <gtest/gtest.h>

#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/memory_peer.hpp"

namespace vexa_client::net {
namespace {

using polling::describe;

std::vector<std::string> drain(native::Connection& connection) {
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    if (auto event = connection.poll()) seen.push_back(describe(*event));
  }
  return seen;
}

TEST(MemoryPeerTest, NetworkSideGoneWithoutClosedEndsWithThreadEndedReasonOnce) {
  auto peer = vexa_client::testing::make_memory_peer();
  peer.events.push(Connected{});
  peer.events.push(Data{{4, 2}});
  EXPECT_EQ(drain(peer.connection), (std::vector<std::string>{"Connected", "Data[2]"}));
  EXPECT_FALSE(peer.connection.closed()) << "an empty queue with a live sender is not the end";
  peer.events.push(Data{{1}});
  peer.events.close();
  EXPECT_EQ(drain(peer.connection), (std::vector<std::string>{"Data[1]", "Closed(сетевой поток завершился)"}));
  EXPECT_TRUE(peer.connection.closed());
}

TEST(MemoryPeerTest, NothingFollowsClosedAndSendsReachTheQueueInOrder) {
  auto peer = vexa_client::testing::make_memory_peer();
  peer.connection.send({1});
  peer.connection.send({2, 2});
  peer.events.push(Closed{"сервер закрыл соединение"});
  peer.events.push(Data{{9}});  // a misbehaving peer; never seen
  EXPECT_EQ(drain(peer.connection), std::vector<std::string>{"Closed(сервер закрыл соединение)"});
  EXPECT_EQ(peer.outgoing.try_pop(), native::Bytes{1});
  EXPECT_EQ(peer.outgoing.try_pop(), (native::Bytes{2, 2}));
  EXPECT_FALSE(peer.outgoing.try_pop());
}

}  // namespace
}  // namespace vexa_client::net
