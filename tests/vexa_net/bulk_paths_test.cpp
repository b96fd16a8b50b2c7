// The codec's bulk paths: records made only of floats are copied whole, and
// runs of bounded fields are read without per-field checks when the bytes left
// hold their largest form. Both must give exactly the bytes and failures of
// the field-by-field path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sample_messages.hpp"
#include "wire_test_util.hpp"

namespace vexa_net {

// A pair of floats whose table lists them in the opposite order to memory.
struct SwappedPair {
  float first = 0.0F;
  float second = 0.0F;
  friend bool operator==(const SwappedPair&, const SwappedPair&) = default;
};
// Floats and an integer of the same size: not a run of floats.
struct FloatsAndCount {
  float left = 0.0F;
  std::uint32_t count = 0;
  float right = 0.0F;
  friend bool operator==(const FloatsAndCount&, const FloatsAndCount&) = default;
};

namespace wire {
template <>
struct Record<SwappedPair> {
  static constexpr auto fields = std::tuple{&SwappedPair::second, &SwappedPair::first};
};
template <>
struct Record<FloatsAndCount> {
  static constexpr auto fields = std::tuple{&FloatsAndCount::left, &FloatsAndCount::count, &FloatsAndCount::right};
};
}  // namespace wire

namespace {

static_assert(wire::is_float_run<vexa_core::Vec3>());
static_assert(wire::is_float_run<vexa_core::Quat>());
static_assert(wire::is_float_run<vexa_core::world::Transform>());
static_assert(!wire::is_float_run<SwappedPair>());
static_assert(!wire::is_float_run<FloatsAndCount>());
static_assert(!wire::is_float_run<float>());

TEST(FloatRuns, BytesFollowTheTableNotTheMemory) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> encoded;
    std::vector<std::uint8_t> expected;
  };
  const Row rows[] = {
      {"copied whole", test::encode_one(vexa_core::Vec3{1.0F, 2.0F, -0.0F}), test::hex("0000803F 00000040 00000080")},
      {"table order differs from memory", test::encode_one(SwappedPair{1.0F, 2.0F}), test::hex("00000040 0000803F")},
      {"mixed with an integer", test::encode_one(FloatsAndCount{1.0F, 300, 2.0F}), test::hex("0000803F AC02 00000040")},
  };
  for (const Row& row : rows) EXPECT_EQ(test::to_hex(row.encoded), test::to_hex(row.expected)) << row.name;

  const auto swapped = test::decode_one<SwappedPair>(test::hex("00000040 0000803F"));
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(*swapped, (SwappedPair{1.0F, 2.0F}));
}

TEST(FloatRuns, TransformKeepsEveryBitAndNeedsEveryByte) {
  const auto bytes =
      test::hex("0100C07F 000080FF 00000080 01000000 0000803F 00000040 00004040 00008040 00000000 FFFFFFFF");
  const auto decoded = test::decode_one<vexa_core::world::Transform>(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(test::to_hex(test::encode_one(*decoded)), test::to_hex(bytes));

  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(test::decode_one<vexa_core::world::Transform>(cut).error(), CodecFailure::UnexpectedEnd) << size;
  }
}

TEST(BoundedRuns, EveryCutOfARecordIsAnUnexpectedEnd) {
  const auto bytes = test::encode_one(test::sample_player(3));
  ASSERT_EQ(test::decode_one<PlayerState>(bytes).value(), test::sample_player(3));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const auto decoded = test::decode_one<PlayerState>(cut);
    ASSERT_FALSE(decoded.has_value()) << size;
    EXPECT_EQ(decoded.error(), CodecFailure::UnexpectedEnd) << size;
  }
}

// `frozen` sits inside a run of bounded fields between two optional records;
// a bad flag there fails the same whether the run is read in bulk (the whole
// record follows) or field by field (the bytes stop right after the flag).
TEST(BoundedRuns, BadFlagInsideARunFailsOnBothPaths) {
  PlayerState player = test::sample_player(5);
  player.frozen = false;
  auto bytes = test::encode_one(player);
  player.frozen = true;
  const auto toggled = test::encode_one(player);
  ASSERT_EQ(bytes.size(), toggled.size());
  const auto at =
      static_cast<std::size_t>(std::mismatch(bytes.begin(), bytes.end(), toggled.begin()).first - bytes.begin());
  ASSERT_LT(at, bytes.size());
  bytes[at] = 2;

  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
  EXPECT_EQ(test::decode_one<PlayerState>(bytes).error(), CodecFailure::BadBool);
  EXPECT_EQ(test::decode_one<PlayerState>(cut).error(), CodecFailure::BadBool);
}

}  // namespace
}  // namespace vexa_net
