// Hostile messages cost bounded memory: whether a message decodes or is refused,
// the decoder never holds more than a small multiple of its size plus a
// constant. Each row is a shape a hostile server could send: few bytes per item
// for records much larger in memory, and counts nested inside counts that claim
// the same remaining bytes before any item is read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vexa_heap_count/heap_count.hpp"
#include "vexa_net/message_codec.hpp"

namespace vexa_net {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_varint(Bytes& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_zeros(Bytes& out, std::size_t count) { out.insert(out.end(), count, 0); }

// Snapshot (index 2) with tick 0 and no moved, objects or players; then the
// sync record's removed, recolored and doors lists, empty.
Bytes snapshot_up_to_areas() { return {2, 0, 0, 0, 0, 0, 0, 0}; }
// An area of the lobby with no label, match, deadline or team scores, generation
// 0, phase Waiting: everything before its state list.
void put_area_head(Bytes& out) { put_zeros(out, 7); }
// The sync record's lists after the areas: launchers, motions, hidden, shown,
// passable, vehicles, all empty.
void put_sync_tail(Bytes& out) { put_zeros(out, 6); }

// One area holding `pairs` state pairs of an empty key and the boolean false:
// three bytes each on the wire, 72 in memory.
Bytes area_with_empty_state_pairs(std::size_t pairs) {
  Bytes out = snapshot_up_to_areas();
  put_varint(out, 1);
  put_area_head(out);
  put_varint(out, pairs);
  for (std::size_t i = 0; i < pairs; ++i) out.insert(out.end(), {0, 1, 0});
  put_sync_tail(out);
  return out;
}

// The areas list claims as many areas as the bytes left could hold, and the
// first area's state list as many pairs as the bytes after it could hold; the
// zeros that follow run out long before: refused in the end.
Bytes nested_counts(std::size_t size) {
  Bytes out = snapshot_up_to_areas();
  // Each claim is what the bytes after its own varint (four bytes long) could hold.
  put_varint(out, (size - out.size() - 4) / 8);
  put_area_head(out);
  put_varint(out, (size - out.size() - 4) / 3);
  put_zeros(out, size - out.size());
  return out;
}

// A chunks message (index 7) with one chunk holding `names` names of object 0,
// each an empty text: two bytes on the wire, 40 in memory.
Bytes chunk_with_empty_names(std::size_t names) {
  Bytes out{7, 1, 0, 0, 0};  // one chunk, key (0, 0), no objects
  put_varint(out, names);
  for (std::size_t i = 0; i < names; ++i) out.insert(out.end(), {0, 0});
  put_zeros(out, 24);  // min and max
  return out;
}

// A large real snapshot: many objects moved, each id four bytes.
Bytes many_moved_objects(std::uint32_t count) {
  ServerMsg::Snapshot snapshot;
  for (std::uint32_t i = 0; i < count; ++i) {
    snapshot.moved.push_back({vexa_core::world::NetId{4194304 + i}, vexa_core::world::Transform{}});
  }
  return *encode_server_msg(ServerMsg{snapshot});
}

struct Shape {
  const char* name;
  std::function<Bytes()> bytes;
  bool decodes;
};

TEST(HostileMessages, CostAtMostTwentyTimesTheirSizePlusFourMebibytes) {
  const Shape shapes[] = {
      {"one area with 10^6 empty state pairs", [] { return area_with_empty_state_pairs(1'000'000); }, false},
      {"nested counts, 24 MB", [] { return nested_counts(24'000'000); }, false},
      {"one chunk with 10^6 empty names", [] { return chunk_with_empty_names(1'000'000); }, false},
      {"100,000 moved objects", [] { return many_moved_objects(100'000); }, true},
  };
  for (const Shape& shape : shapes) {
    const Bytes bytes = shape.bytes();
    bool decoded = false;
    const auto use = vexa_heap_count::heap_use_of([&] { decoded = decode_server_msg(bytes).has_value(); });
    const double ratio = static_cast<double>(use.peak_bytes) / static_cast<double>(bytes.size());
    std::printf("%-40s %10zu bytes, peak %11zu bytes (%.1fx)\n", shape.name, bytes.size(), use.peak_bytes, ratio);
    EXPECT_EQ(decoded, shape.decodes) << shape.name;
    EXPECT_LT(use.peak_bytes, 20 * bytes.size() + (std::size_t{4} << 20)) << shape.name;
  }
}

TEST(HostileMessages, RefusalForMemoryIsItsOwnFailure) {
  const auto refused = decode_server_msg(area_with_empty_state_pairs(1'000'000));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), CodecError::decode(CodecFailure::TooLarge));
  // A few hundred state pairs cost less than the constant allowance.
  EXPECT_TRUE(decode_server_msg(area_with_empty_state_pairs(300)).has_value());
}

}  // namespace
}  // namespace vexa_net
