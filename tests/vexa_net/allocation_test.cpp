// Messages sent and received every tick must not allocate once their buffers
// are warm; heap allocations are counted by the test program's operator new
// (vexa_heap_count/heap_count.hpp).

#include <gtest/gtest.h>

#include "vexa_heap_count/heap_count.hpp"
#include "sample_messages.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_net {
namespace {

template <class Action>
std::size_t allocations_of(Action&& action) {
  return vexa_heap_count::heap_use_of(std::forward<Action>(action)).allocations;
}

TEST(WarmCodec, ReusedBuffersAndMessagesDoNotAllocate) {
  const auto messages = test::every_server_msg();
  const auto snapshot_bytes = *encode_server_msg(messages[2]);
  ServerMsg snapshot;
  ASSERT_TRUE(decode_server_msg_into(snapshot_bytes, snapshot).has_value());
  EXPECT_EQ(allocations_of([&] { ASSERT_TRUE(decode_server_msg_into(snapshot_bytes, snapshot).has_value()); }), 0U);
  EXPECT_EQ(snapshot, messages[2]);

  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encode_server_msg_into(messages[2], out).has_value());
  EXPECT_EQ(allocations_of([&] { ASSERT_TRUE(encode_server_msg_into(messages[2], out).has_value()); }), 0U);

  const ClientMsg input{ClientMsg::Input{7, {}}};
  std::vector<std::uint8_t> input_bytes;
  ASSERT_TRUE(encode_client_msg_into(input, input_bytes).has_value());
  EXPECT_EQ(allocations_of([&] { ASSERT_TRUE(encode_client_msg_into(input, input_bytes).has_value()); }), 0U);

  // The counter itself works: a fresh decode allocates.
  EXPECT_GT(allocations_of([&] { ASSERT_TRUE(decode_server_msg(snapshot_bytes).has_value()); }), 0U);
}

}  // namespace
}  // namespace vexa_net
