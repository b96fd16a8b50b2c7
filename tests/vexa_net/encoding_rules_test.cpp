// The byte rules of the compact encoding, value by value: expected bytes worked
// out by hand from the rules (LEB128, zig-zag, IEEE little-endian), the decoder
// limits of varints, and every failure with its text.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wire_test_util.hpp"

namespace vexa_net {
namespace {

using test::decode_one;
using test::encode_one;
using test::hex;
using test::to_hex;

// encoded holds the bytes produced while the table is built; expected is hex text that is parsed
// only when compared.
struct EncodeCase {
  const char* name;
  std::vector<std::uint8_t> encoded;
  const char* expected;
};

// Unsigned values of 16 bits and up are LEB128 varints: seven bits per byte, low group first, high
// bit set while more follow. For example, 128 is 0 with the continuation bit (80) then 1 (01), and
// 65535 needs three groups, FF FF 03. Single-byte types are not varints: u8 200 is C8 alone and i8
// -1 is FF.
TEST(EncodingRules, ValuesEncodeToTheirBytes) {
  // Wider signed values are zig-zag mapped before the varint (0, -1, 1, -2 become 0, 1, 2, 3), so
  // the smallest i32 becomes 4294967295 and the largest 4294967294. Floats are their IEEE bits in
  // little-endian order. Optionals start with a 00/01 flag and lists with a count. Maps come out
  // in key order whatever order they were built in. Fixed arrays and pairs have no length prefix.
  const std::vector<EncodeCase> cases = {
      {"zero", encode_one(std::uint64_t{0}), "00"},
      {"127", encode_one(std::uint32_t{127}), "7F"},
      {"128", encode_one(std::uint32_t{128}), "80 01"},
      {"300", encode_one(std::uint32_t{300}), "AC 02"},
      {"24 as 16-bit", encode_one(std::uint16_t{24}), "18"},
      {"largest 16-bit", encode_one(std::uint16_t{65535}), "FF FF 03"},
      {"largest 32-bit", encode_one(std::uint32_t{4294967295U}), "FF FF FF FF 0F"},
      {"largest 64-bit", encode_one(std::numeric_limits<std::uint64_t>::max()), "FF FF FF FF FF FF FF FF FF 01"},
      {"u8 is its byte", encode_one(std::uint8_t{200}), "C8"},
      {"i8 is two's complement", encode_one(std::int8_t{-1}), "FF"},
      {"i32 -1", encode_one(std::int32_t{-1}), "01"},
      {"i32 1", encode_one(std::int32_t{1}), "02"},
      {"i32 -2", encode_one(std::int32_t{-2}), "03"},
      {"i32 smallest", encode_one(std::numeric_limits<std::int32_t>::min()), "FF FF FF FF 0F"},
      {"i32 largest", encode_one(std::numeric_limits<std::int32_t>::max()), "FE FF FF FF 0F"},
      {"i64 smallest", encode_one(std::numeric_limits<std::int64_t>::min()), "FF FF FF FF FF FF FF FF FF 01"},
      {"f32 1.0", encode_one(1.0F), "00 00 80 3F"},
      {"f64 1.5", encode_one(1.5), "00 00 00 00 00 00 F8 3F"},
      {"true", encode_one(true), "01"},
      {"false", encode_one(false), "00"},
      {"absent optional", encode_one(std::optional<std::uint32_t>{}), "00"},
      {"present optional", encode_one(std::optional<std::uint32_t>{5}), "01 05"},
      {"empty list", encode_one(std::vector<std::uint32_t>{}), "00"},
      {"list of two", encode_one(std::vector<std::uint32_t>{1, 300}), "02 01 AC 02"},
      {"text", encode_one(std::string("ok")), "02 6F 6B"},
      {"map in key order", encode_one(std::map<std::string, std::string>{{"b", "x"}, {"a", "y"}}),
       "02 01 61 01 79 01 62 01 78"},
      {"fixed array", encode_one(std::array<std::uint8_t, 3>{1, 2, 3}), "01 02 03"},
      {"pair", encode_one(std::pair<std::uint32_t, std::int32_t>{1, -1}), "01 01"},
  };
  // Both sides go through to_hex so a mismatch prints readable byte strings.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_hex(row.encoded), to_hex(hex(row.expected)));
  }
}

// The decoder takes any varint that ends within the byte limit of its width, including
// longer-than-needed forms of zero. Only overflow past the width, or too many bytes, fails.
TEST(EncodingRules, VarintsAtTheLimitsDecode) {
  struct Case {
    const char* name;
    const char* bytes;
    std::uint64_t expected;
    int bits;
  };
  const Case cases[] = {
      {"largest 32-bit", "FF FF FF FF 0F", 4294967295U, 32},
      {"longer than needed zero", "80 00", 0, 32},
      {"five-byte zero", "80 80 80 80 00", 0, 32},
      {"largest 16-bit", "FF FF 03", 65535, 16},
      {"largest 64-bit", "FF FF FF FF FF FF FF FF FF 01", std::numeric_limits<std::uint64_t>::max(), 64},
      {"ten-byte zero", "80 80 80 80 80 80 80 80 80 00", 0, 64},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Every width's result is widened into one uint64_t expected so a single comparison serves all
    // rows; bits picks the width that decodes.
    std::expected<std::uint64_t, CodecFailure> decoded;
    if (row.bits == 16) decoded = decode_one<std::uint16_t>(hex(row.bytes));
    if (row.bits == 32) decoded = decode_one<std::uint32_t>(hex(row.bytes));
    if (row.bits == 64) decoded = decode_one<std::uint64_t>(hex(row.bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, row.expected);
  }
}

// The extremes matter because zig-zag maps both the smallest and the largest value to the top of
// the unsigned range, where an overflow in the mapping would show.
TEST(EncodingRules, SignedValuesRoundTripThroughZigZag) {
  for (const std::int32_t value : {0, 1, -1, 63, -64, 64, 1000000, -1000000, std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(decode_one<std::int32_t>(encode_one(value)), value);
  }
  for (const std::int64_t value : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(decode_one<std::int64_t>(encode_one(value)), value);
  }
}

struct FailureCase {
  const char* name;
  // Empty when the bytes decoded, which the loop reports as malformed input that was accepted.
  std::optional<CodecFailure> failure;  // of decoding the bytes
  CodecFailure expected;
};

// Returns nullopt on success so a row can tell an accepted input apart from one that failed with
// another kind.
template <class T>
std::optional<CodecFailure> failure_of(const char* bytes) {
  const auto decoded = decode_one<T>(hex(bytes));
  if (decoded) return std::nullopt;
  return decoded.error();
}

// A w-bit varint allows ceil(w/7) bytes, and the last byte may carry only the leftover bits. 32 =
// 4×7 + 4 makes 0F the largest fifth byte, so 10 fails; 16 = 2×7 + 2 caps the third byte at 03; 64
// = 9×7 + 1 caps the tenth at 01. An extra byte fails even when the value is zero. Counts beyond
// the bytes left give UnexpectedEnd: three floats need 12 bytes but only ten follow.
TEST(EncodingRules, MalformedBytesFailWithTheirKind) {
  using Text = std::string;
  const std::vector<FailureCase> cases = {
      {"32-bit varint with a large fifth byte", failure_of<std::uint32_t>("FF FF FF FF 10"), CodecFailure::BadVarint},
      {"32-bit varint of six bytes", failure_of<std::uint32_t>("80 80 80 80 80 00"), CodecFailure::BadVarint},
      {"16-bit varint with a large third byte", failure_of<std::uint16_t>("FF FF 04"), CodecFailure::BadVarint},
      {"16-bit varint of four bytes", failure_of<std::uint16_t>("80 80 80 00"), CodecFailure::BadVarint},
      {"64-bit varint with a large tenth byte", failure_of<std::uint64_t>("FF FF FF FF FF FF FF FF FF 02"),
       CodecFailure::BadVarint},
      {"signed varint too long", failure_of<std::int32_t>("FF FF FF FF 1F"), CodecFailure::BadVarint},
      {"varint cut short", failure_of<std::uint32_t>("80 80"), CodecFailure::UnexpectedEnd},
      {"nothing at all", failure_of<std::uint8_t>(""), CodecFailure::UnexpectedEnd},
      {"float cut short", failure_of<float>("00 00 80"), CodecFailure::UnexpectedEnd},
      {"boolean 2", failure_of<bool>("02"), CodecFailure::BadBool},
      {"option byte 2", failure_of<std::optional<std::uint8_t>>("02 00"), CodecFailure::BadOption},
      {"text of 3 with 2 bytes", failure_of<Text>("03 61 62"), CodecFailure::UnexpectedEnd},
      {"text C3 28", failure_of<Text>("02 C3 28"), CodecFailure::BadText},
      {"text of an impossible length", failure_of<Text>("FF FF FF FF FF FF FF FF FF 01"), CodecFailure::UnexpectedEnd},
      {"list longer than its bytes", failure_of<std::vector<std::uint32_t>>("05 01 02"), CodecFailure::UnexpectedEnd},
      {"list of floats the bytes cannot hold", failure_of<std::vector<float>>("03 00 00 80 3F 00 00 80 3F 00 00"),
       CodecFailure::UnexpectedEnd},
      {"map entry cut short", failure_of<std::map<std::string, std::string>>("01 01 61"), CodecFailure::UnexpectedEnd},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Checking presence first keeps the loop from dereferencing an empty optional.
    ASSERT_TRUE(row.failure.has_value()) << "decoded although malformed";
    EXPECT_EQ(*row.failure, row.expected);
  }
}

TEST(EncodingRules, MapKeepsTheLastOfARepeatedKey) {
  // Two entries share the key "a": the later value "y" replaces "x", and one entry remains.
  const auto decoded = decode_one<std::map<std::string, std::string>>(hex("02 01 61 01 78 01 61 01 79"));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (std::map<std::string, std::string>{{"a", "y"}}));
}

TEST(EncodingRules, NonFiniteFloatsKeepTheirBits) {
  // Bit patterns are compared instead of floats, because float equality fails on any NaN and
  // cannot tell a zero's sign.
  for (const std::uint32_t bits : {0x7FC00001U, 0xFF800000U, 0x80000000U}) {
    const auto decoded = decode_one<float>(encode_one(std::bit_cast<float>(bits)));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*decoded), bits);
  }
}

TEST(EncodingRules, EnumerationBeyondItsVariantsIsNotEncoded) {
  // A value cast into an enumeration from outside its range must not reach the wire.
  vexa_core::world::HeldItem held;
  held.hold = static_cast<vexa_core::world::HoldStyle>(6);
  std::vector<std::uint8_t> out;
  // The Writer is used directly because the failure is read from writer.failure() after
  // encode_value.
  wire::Writer writer(out);
  wire::encode_value(writer, held);
  EXPECT_EQ(writer.failure(), CodecFailure::NotEncodable);
}

// Each text is a direction prefix, one for decoding and one for encoding, followed by the
// failure's own sentence; the whole string must match exactly.
TEST(CodecErrorText, EveryKindShowsItsText) {
  struct Case {
    CodecError error;
    const char* expected;
  };
  const Case cases[] = {
      {CodecError::decode(CodecFailure::UnexpectedEnd),
       "не удалось разобрать сообщение: Hit the end of buffer, expected more data"},
      {CodecError::decode(CodecFailure::BadBool), "не удалось разобрать сообщение: Found a bool that wasn't 0 or 1"},
      {CodecError::decode(CodecFailure::BadText), "не удалось разобрать сообщение: Tried to parse invalid utf-8"},
      {CodecError::decode(CodecFailure::BadOption),
       "не удалось разобрать сообщение: Found an Option discriminant that wasn't 0 or 1"},
      {CodecError::decode(CodecFailure::BadVarint),
       "не удалось разобрать сообщение: Varint did not terminate within the size of its type"},
      {CodecError::decode(CodecFailure::InvalidValue),
       "не удалось разобрать сообщение: Invalid value: the receiving type does not accept it"},
      {CodecError::encode(CodecFailure::NotEncodable), "не удалось закодировать сообщение: Value cannot be encoded"},
      {CodecError::decode(CodecFailure::TooLarge),
       "не удалось разобрать сообщение: Message too large: its values would take more memory than its size allows"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(row.error.text(), row.expected);
  }
}

}  // namespace
}  // namespace vexa_net
