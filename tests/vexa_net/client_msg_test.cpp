// Client messages on the wire: the bytes of each variant worked out by hand,
// round trips of every variant, and what cannot be encoded.

#include <gtest/gtest.h>

#include "vexa_net/message_codec.hpp"
#include "wire_test_util.hpp"

namespace vexa_net {
namespace {

using test::hex;
using test::to_hex;
using vexa_core::world::NetId;
using vexa_core::world::PlayerInput;
using vexa_core::world::Scalar;

// Sequence 300 encodes as the two-byte varint AC 02 (300 = 2×128 + 44, and 44 | 0x80 = AC). The
// expected bytes show the fields going out as move, jump, yaw, pitch, charging, stick, descend.
// Each float is four little-endian bytes and each flag is one byte.
ClientMsg sample_input() {
  PlayerInput input;
  input.move = {0.5F, -1.0F};
  input.jump = true;
  input.yaw = 1.0F;
  input.pitch = 0.0F;
  input.charging = false;
  input.stick = {1.0F, 0.0F};
  input.descend = true;
  return ClientMsg{ClientMsg::Input{300, input}};
}

TEST(ClientMsgWire, VariantsEncodeToTheirBytes) {
  struct Case {
    const char* name;
    ClientMsg message;
    const char* expected;
  };
  // In the hello rows, 18 is the protocol as a varint. Each text is a length followed by UTF-8
  // bytes: five Cyrillic letters of two bytes each give length 0A, and an empty text is a single
  // 00. 4194304 is 2^22, so its varint is three 80 bytes and then 02. Each action argument is a
  // variant index followed by its value, with 1.5 as an eight-byte double.
  const Case cases[] = {
      {"hello with a cyrillic name", ClientMsg{ClientMsg::Hello{PROTOCOL, "Игрок", "", "", ""}},
       "00 18 0A D0 98 D0 B3 D1 80 D0 BE D0 BA 00 00 00"},
      {"hello with every text", ClientMsg{ClientMsg::Hello{PROTOCOL, "a", "bc", "d", "e"}},
       "00 18 01 61 02 62 63 01 64 01 65"},
      {"input 300", sample_input(),
       "01 AC 02  00 00 00 3F  00 00 80 BF  01  00 00 80 3F  00 00 00 00  00  00 00 80 3F  00 00 00 00  01"},
      {"use object 4194304", ClientMsg{ClientMsg::UseObject{NetId{4194304}}}, "02 80 80 80 02"},
      {"action without arguments", ClientMsg{ClientMsg::Action{"jump", {}}}, "03 04 6A 75 6D 70 00"},
      {"action with one argument of each kind",
       ClientMsg{ClientMsg::Action{"a", {Scalar::number(1.5), Scalar::boolean(true), Scalar::text("ok")}}},
       "03 01 61 03  00 00 00 00 00 00 00 F8 3F  01 01  02 02 6F 6B"},
      {"select slot 3", ClientMsg{ClientMsg::Item{ItemAction{ItemAction::SelectSlot{3}}}}, "04 00 03"},
      {"use item", ClientMsg{ClientMsg::Item{ItemAction{ItemAction::UseItem{{1.0F, 0.0F, 0.0F}, 0.5F}}}},
       "04 01 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 3F"},
      {"drop item", ClientMsg{ClientMsg::Item{ItemAction{ItemAction::DropItem{{1.0F, 0.0F, 0.0F}}}}},
       "04 02 00 00 80 3F 00 00 00 00 00 00 00 00"},
  };
  // Each row is checked both ways: the encoding must match the hand-worked bytes, and decoding
  // those bytes must give back an equal message.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto encoded = encode_client_msg(row.message);
    ASSERT_TRUE(encoded.has_value()) << encoded.error().text();
    EXPECT_EQ(to_hex(*encoded), to_hex(hex(row.expected)));
    const auto decoded = decode_client_msg(*encoded);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(*decoded, row.message);
  }
}

// 1 variant byte + 2 sequence bytes + 16 for the move and stick pairs + 8 for yaw and pitch + 3
// one-byte flags = 30.
TEST(ClientMsgWire, InputIsThirtyBytesAfterAThreeByteSequenceNumber) {
  const auto encoded = encode_client_msg(sample_input());
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(encoded->size(), 30U);
}

TEST(ClientMsgWire, TextThatIsNotUtf8IsNotEncodedAndNothingIsLeftToSend) {
  // out starts non-empty so the test can see that a failed encode leaves it empty, holding neither
  // the old bytes nor part of the new message.
  std::vector<std::uint8_t> out = {1, 2, 3};
  const auto done = encode_client_msg_into(ClientMsg{ClientMsg::Hello{PROTOCOL, "\xC3\x28", "", "", ""}}, out);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), CodecError::encode(CodecFailure::NotEncodable));
  EXPECT_EQ(done.error().text(), "не удалось закодировать сообщение: Value cannot be encoded");
  EXPECT_TRUE(out.empty());
}

TEST(ClientMsgWire, DecodeFailures) {
  struct Case {
    const char* name;
    const char* bytes;
    CodecFailure expected;
  };
  // 5 is past the client variants 0 to 4, and item action 3 is past SelectSlot, UseItem and
  // DropItem. The protocol is a 16-bit varint, so a fourth byte gives BadVarint. In the bad-jump
  // row, a zero sequence and eight zero move bytes come first so that the 02 lands on jump. FF FF
  // FF FF 0F claims 4294967295 arguments with only two bytes left.
  const Case cases[] = {
      {"variant index 5", "05", CodecFailure::InvalidValue},
      {"item action index 3", "04 03", CodecFailure::InvalidValue},
      {"hello protocol as a 16-bit varint of four bytes", "00 80 80 80 00", CodecFailure::BadVarint},
      {"input cut inside the floats", "01 00 00 00 00", CodecFailure::UnexpectedEnd},
      {"input with a jump byte of 2", "01 00 00 00 00 00 00 00 00 00 02", CodecFailure::BadBool},
      {"action argument index 3", "03 01 61 01 03 00", CodecFailure::InvalidValue},
      {"action with more arguments than bytes", "03 01 61 FF FF FF FF 0F 01 01", CodecFailure::UnexpectedEnd},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto decoded = decode_client_msg(hex(row.bytes));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), CodecError::decode(row.expected));
  }
}

// The second encode replaces the 30 input bytes, so out holds only UseObject's index 2 and id 1.
TEST(ClientMsgWire, ReusedBufferHoldsOnlyTheLatestMessage) {
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(encode_client_msg_into(sample_input(), out).has_value());
  ASSERT_TRUE(encode_client_msg_into(ClientMsg{ClientMsg::UseObject{NetId{1}}}, out).has_value());
  EXPECT_EQ(to_hex(out), "02 01");
}

}  // namespace
}  // namespace vexa_net
