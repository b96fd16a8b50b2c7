// Messages sent and received every tick must not allocate once their buffers
// are warm. This file counts heap allocations through the global operator new
// of the test program (it forwards to malloc, so sanitizers still see every
// block).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sample_messages.hpp"
#include "vexa_net/message_codec.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The replaced operator new takes its blocks from malloc, so free is the match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace vexa_net {
namespace {

template <class Action>
std::size_t allocations_of(Action&& action) {
  allocations = 0;
  counting = true;
  action();
  counting = false;
  return allocations.load();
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
