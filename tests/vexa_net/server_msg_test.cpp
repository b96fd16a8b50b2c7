// Server messages and the records they carry on the wire: bytes worked out by
// hand from the field orders, round trips of every variant, and the decoder's
// defences against malformed and hostile input.

#include <gtest/gtest.h>

#include "sample_messages.hpp"
#include "vexa_net/message_codec.hpp"
#include "wire_test_util.hpp"

namespace vexa_net {
namespace {

using test::concat;
using test::decode_one;
using test::encode_one;
using test::hex;
using test::to_hex;
using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;

// Each record value below is filled in by hand with binary-exact floats such as 0.5, 1.0 and 2.0,
// so its expected bytes in the table can be written out with no rounding doubt.
TEST(ServerMsgWire, RecordsEncodeToTheirBytes) {
  vexa_core::body::BodyParams car;
  car.kind = vexa_core::body::BodyKind::Car;
  car.speed = 1.0F;
  car.accel = 2.0F;
  car.turn = 0.5F;
  car.climb = 0.0F;
  car.collider = vexa_core::body::Collider::box({0.5F, 1.0F, 2.0F});
  car.eye_height = 1.0F;
  car.swims = false;
  car.hands = true;
  // The walker copies every field of the car and changes only the kind and the collider, so the
  // two expected rows differ only in their first byte and in their collider bytes.
  vexa_core::body::BodyParams walker = car;
  walker.kind = vexa_core::body::BodyKind::Walker;
  walker.collider = vexa_core::body::Collider::capsule(0.5F, 2.0F);

  vexa_game::landscape::LandscapeObject stone;
  // The id 300 is used again below for the generation, the name entry and the pose frame; being
  // above 127, it needs two varint bytes: 300 = 2 * 128 + 44, which gives AC (44 with the
  // continuation bit set) and then 02.
  stone.id = NetId{300};
  stone.position = {1.0F, 2.0F, 3.0F};
  stone.rotation = {0.0F, 0.0F, 0.0F, 1.0F};
  stone.size = {2.0F, 2.0F, 2.0F};
  stone.shape = vexa_core::world::Shape::Sphere;
  stone.color = {1.0F, 0.0F, 0.0F};
  stone.material = {0.5F, 0.0F, 0.0F, true};
  stone.visible = true;
  stone.solid = false;
  vexa_game::landscape::Chunk chunk;
  // The key {-1, 0} must give the same bytes inside the chunk as in the separate chunk key row;
  // signed parts map zigzag style, so -1 becomes 1 and 2 becomes 4.
  chunk.key = {-1, 0};
  chunk.objects = {stone};
  chunk.names = {{NetId{300}, "a"}};
  chunk.min = {0.0F, 0.0F, 0.0F};
  chunk.max = {1.0F, 1.0F, 1.0F};

  vexa_core::world::AreaSync area;
  // A lobby scope and an absent label make the area's first two bytes single zeros, so the later
  // fields are easy to line up in the expected text.
  area.scope = Scope::lobby();
  area.label = std::nullopt;
  area.match_id = 7;
  area.generation = 300;
  area.phase = vexa_core::world::RoundPhase::Ended;
  area.deadline = 5;
  // A negative score inside the list checks that signed list elements use the same signed form as
  // lone fields.
  area.team_scores = {-1, 2};
  area.state = {{"k", Scalar::boolean(false)}};

  vexa_core::character::RigPart part;
  part.name = "p";
  part.role = vexa_core::character::Role::Plain;
  part.shape = vexa_core::world::Shape::Capsule;
  part.size = {1.0F, 1.0F, 1.0F};
  part.pivot = {0.0F, 0.5F, 0.0F};
  part.center = {0.0F, 0.0F, 2.0F};
  part.color = vexa_core::Rgb{1.0F, 0.0F, 0.0F};
  part.shade = 0.5F;
  part.material = {0.5F, 0.0F, 0.0F, false};
  part.visible = false;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> encoded;
    const char* expected;
  };
  // Each row goes through encode_one and the generic codec; the wide gaps in the expected texts
  // only group fields for reading, because hex() skips blanks.
  const Case cases[] = {
      {"lobby", encode_one(Scope::lobby()), "00"},
      {"arena 3", encode_one(Scope::arena(3)), "01 03"},
      {"text scalar", encode_one(Scalar::text("ok")), "02 02 6F 6B"},
      {"true scalar", encode_one(Scalar::boolean(true)), "01 01"},
      {"number scalar", encode_one(Scalar::number(1.5)), "00 00 00 00 00 00 00 F8 3F"},
      {"empty sync", encode_one(vexa_core::world::GameSync{}), "00 00 00 00 00 00 00 00 00 00"},
      {"chunk key (-1, 0)", encode_one(vexa_game::landscape::ChunkKey{-1, 0}), "01 00"},
      {"chunk key (-3, 2)", encode_one(vexa_game::landscape::ChunkKey{-3, 2}), "05 04"},
      {"lobby world", encode_one(vexa_game::validate::WorldKind::lobby()), "00"},
      {"arena world", encode_one(vexa_game::validate::WorldKind::arena("поле")), "01 08 D0 BF D0 BE D0 BB D0 B5"},
      {"character kind", encode_one(vexa_core::world::ObjectKind::character(PlayerId{7})), "02 07"},
      {"dynamic kind", encode_one(vexa_core::world::ObjectKind::dynamic()), "01"},
      {"box body", encode_one(car),
       "01  00 00 80 3F  00 00 00 40  00 00 00 3F  00 00 00 00  01 00 00 00 3F 00 00 80 3F 00 00 00 40  00 00 80 3F  "
       "00 01"},
      {"capsule body", encode_one(walker),
       "00  00 00 80 3F  00 00 00 40  00 00 00 3F  00 00 00 00  00 00 00 00 3F 00 00 00 40  00 00 80 3F  00 01"},
      {"door", encode_one(vexa_core::world::DoorSync{NetId{4}, 0.0F, 1.0F, 300}), "04 00 00 00 00 00 00 80 3F AC 02"},
      {"launcher", encode_one(vexa_core::world::LauncherSync{NetId{5}, 900, 3}), "05 01 84 07 03"},
      {"motion", encode_one(vexa_core::world::MotionSync{NetId{6}, {1.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 2.0F}, 1, 2}),
       "06  00 00 80 3F 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 40  01 02"},
      {"vehicle",
       encode_one(vexa_core::world::VehicleSync{.vehicle = NetId{7},
                                                .position = {0.0F, 1.0F, 0.0F},
                                                .yaw = 0.5F,
                                                .velocity_x = 2.0F,
                                                .velocity_z = -1.0F,
                                                .vertical_speed = 0.0F,
                                                .occupants = {{PlayerId{300}, 2}}}),
       "07  00 00 00 00 00 00 80 3F 00 00 00 00  00 00 00 3F 00 00 00 40 00 00 80 BF 00 00 00 00  01 AC 02 02"},
      {"area", encode_one(area), "00  00  01 07  AC 02  03  01 05  02 01 04  01 01 6B 01 00"},
      {"rig part", encode_one(part),
       "01 70  10  03  00 00 80 3F 00 00 80 3F 00 00 80 3F  00 00 00 00 00 00 00 3F 00 00 00 00"
       "  00 00 00 00 00 00 00 00 00 00 00 40  01 00 00 80 3F 00 00 00 00 00 00 00 00  00 00 00 3F"
       "  00 00 00 3F 00 00 00 00 00 00 00 00 00  00"},
      {"chunk", encode_one(chunk),
       "01 00  01  AC 02  00 00 80 3F 00 00 00 40 00 00 40 40  00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"
       "  00 00 00 40 00 00 00 40 00 00 00 40  01  00 00 80 3F 00 00 00 00 00 00 00 00"
       "  00 00 00 3F 00 00 00 00 00 00 00 00 01  01 00"
       "  01 AC 02 01 61"
       "  00 00 00 00 00 00 00 00 00 00 00 00  00 00 80 3F 00 00 80 3F 00 00 80 3F"},
  };
  // SCOPED_TRACE tags any failure with the row name, and comparing to_hex texts rather than byte
  // vectors makes gtest print both sides as readable hex.
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_hex(row.encoded), to_hex(hex(row.expected)));
  }
}

// Builds a PlayerState that touches every field, with some optionals set and some empty, and
// checks it both ways: encoding must give exactly the hand-worked bytes, and decoding them must
// give back an equal state.
TEST(ServerMsgWire, PlayerStateFieldsGoInTheirOrder) {
  PlayerState state;
  state.player = PlayerId{7};
  state.character = NetId{300};
  state.acked_input = 5;
  // The negative backlog and the negative score exercise how signed fields are written.
  state.input_backlog = -2;
  state.state.position = {1.0F, 2.0F, 3.0F};
  state.state.vertical_speed = -1.0F;
  state.state.grounded = true;
  state.state.platform = NetId{9};
  state.state.heading = 0.5F;
  state.state.velocity = {4.0F, 0.0F};
  state.state.immersion = 0.0F;
  state.state.swimming = false;
  state.primitive = {vexa_core::world::Shape::Sphere, {1.0F, 0.0F, 0.0F}, {0.5F, 0.0F, 0.0F, true}};
  state.name = "A";
  state.team = 1;
  state.score = -3;
  state.data = {{"k", Scalar::number(2.0)}};
  state.connected = true;
  state.inventory = {{"gem", 3}};
  // slot, held, dive and breath stay empty, so each must be written as an absent option and must
  // decode back as empty.
  state.slot = std::nullopt;
  state.held = std::nullopt;
  state.speed_factor = 1.0F;
  state.jump_factor = 2.0F;
  state.frozen = false;
  state.scale = 1.5F;
  state.swim = true;
  state.dive = std::nullopt;
  state.aim_yaw = 3.0F;
  state.aim_pitch = -1.0F;
  state.charging = true;
  state.pose = PoseStart{"sit", 300};
  state.visibility = vexa_core::world::Visibility::Team;
  state.breath = std::nullopt;
  state.health = Health{5.0F, 10.0F};
  state.body = vexa_core::body::BodyParams{};  // the walker: speed 6, capsule 0.5 / 0.4, eyes at 0.6
  state.scope = Scope::arena(2);

  const char* expected =
      "07  AC 02  05  FE"
      "  00 00 80 3F 00 00 00 40 00 00 40 40  00 00 80 BF  01  01 09  00 00 00 3F  00 00 80 40 00 00 00 00"
      "  00 00 00 00  00"
      "  01  00 00 80 3F 00 00 00 00 00 00 00 00  00 00 00 3F 00 00 00 00 00 00 00 00 01"
      "  01 41  01 01  05  01 01 6B 00 00 00 00 00 00 00 00 40  01  01 03 67 65 6D 03  00  00"
      "  00 00 80 3F  00 00 00 40  00  00 00 C0 3F  01 01  00  00 00 40 40  00 00 80 BF  01"
      "  01 03 73 69 74 AC 02  01  00  01 00 00 A0 40 00 00 20 41"
      "  00  00 00 C0 40  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00 3F CD CC CC 3E  9A 99 19 3F  01 01"
      "  01 02";
  EXPECT_EQ(to_hex(encode_one(state)), to_hex(hex(expected)));
  // Decoding the hand-worked text, not the encoder's output, catches a decoder that reads the
  // fields in another order than the encoder writes them.
  EXPECT_EQ(decode_one<PlayerState>(hex(expected)), state);
}

// Checks whole messages both ways: encode_server_msg must produce the bytes, led by the variant
// index, and decode_server_msg of those bytes must give the same message back.
TEST(ServerMsgWire, MessagesEncodeToTheirBytes) {
  struct Case {
    const char* name;
    ServerMsg message;
    const char* expected;
  };
  const Case cases[] = {
      {"welcome",
       ServerMsg{ServerMsg::Welcome{24, PlayerId{7}, 300, "s", vexa_game::validate::WorldKind::lobby(), "{}"}},
       "00 18 07 AC 02 01 73 00 02 7B 7D"},
      {"refused", ServerMsg{ServerMsg::Refused{"no"}}, "01 02 6E 6F"},
      {"empty snapshot", ServerMsg{ServerMsg::Snapshot{}}, "02 00 00 00 00  00 00 00 00 00 00 00 00 00 00"},
      {"effect without a value", ServerMsg{ServerMsg::ServerEffect{"x", std::nullopt}}, "05 01 78 00"},
      {"effect with a value", ServerMsg{ServerMsg::ServerEffect{"x", Scalar::boolean(true)}}, "05 01 78 01 01 01"},
      {"unload chunks", ServerMsg{ServerMsg::UnloadChunks{{{-3, 2}}}}, "08 01 05 04"},
      {"unload view chunks", ServerMsg{ServerMsg::UnloadViewChunks{{{-1, 0}, {0, -1}}}}, "0A 02 01 00 00 01"},
      {"show", ServerMsg{ServerMsg::Show{"top", "hi", {1.0F, 0.0F, 0.0F}}},
       "0C 03 74 6F 70 02 68 69 00 00 80 3F 00 00 00 00 00 00 00 00"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto encoded = encode_server_msg(row.message);
    // Encoding returns a value that may be empty, and ASSERT ends the row here so that *encoded
    // below never reads a failed result.
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(to_hex(*encoded), to_hex(hex(row.expected)));
    EXPECT_EQ(decode_server_msg(hex(row.expected)), row.message);
  }
}

TEST(ServerMsgWire, EveryVariantRoundTrips) {
  const auto messages = test::every_server_msg();
  // every_server_msg must hold one sample per alternative of ServerMsg::value; together with the
  // index check below, this pins entry N to alternative N, so no variant is missed or repeated.
  ASSERT_EQ(messages.size(), std::variant_size_v<decltype(ServerMsg::value)>);
  for (std::size_t index = 0; index < messages.size(); ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(messages[index].value.index(), index);
    const auto encoded = encode_server_msg(messages[index]);
    ASSERT_TRUE(encoded.has_value());
    // The first encoded byte is the variant index; comparing it as one byte works while the index
    // fits in a single varint byte.
    EXPECT_EQ(encoded->front(), index);
    const auto decoded = decode_server_msg(*encoded);
    // The error text goes into the failure message, so a failed decode names its cause.
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(*decoded, messages[index]);
  }
}

// Every proper prefix of every sample, from zero bytes up to one short of the full length, must
// fail with UnexpectedEnd and not with some other error or a partial success; the full length is
// left to the round-trip test.
TEST(ServerMsgWire, EveryCutOfAMessageFailsAsUnexpectedEnd) {
  for (const auto& message : test::every_server_msg()) {
    const auto encoded = encode_server_msg(message);
    ASSERT_TRUE(encoded.has_value());
    for (std::size_t length = 0; length < encoded->size(); ++length) {
      const auto decoded = decode_server_msg(std::span(encoded->data(), length));
      ASSERT_FALSE(decoded.has_value()) << "variant " << message.value.index() << " cut to " << length;
      EXPECT_EQ(decoded.error(), CodecError::decode(CodecFailure::UnexpectedEnd));
    }
  }
}

// Decoding stops once the Notice (index 03 and the one-byte text "a") is complete, so the four
// bytes after it are never read and cause no error.
TEST(ServerMsgWire, BytesAfterACompleteMessageAreIgnored) {
  const auto decoded = decode_server_msg(hex("03 01 61  FF FF FF 02"));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, ServerMsg{ServerMsg::Notice{"a"}});
}

// Each row must be rejected with one exact failure kind: an index out of range, bad UTF-8, a bad
// option byte, or a count or length far larger than the bytes that follow it.
TEST(ServerMsgWire, MalformedAndHostileMessagesFail) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    CodecFailure expected;
  };
  // For the huge declared counts and lengths, the expected failure is UnexpectedEnd once the bytes
  // run out, even when zero padding follows the prefix.
  const Case cases[] = {
      {"message index 13", hex("0D"), CodecFailure::InvalidValue},
      {"message index as a bad varint", hex("FF FF FF FF 7F"), CodecFailure::BadVarint},
      {"welcome with world index 2", hex("00 18 07 00 00 02 00"), CodecFailure::InvalidValue},
      {"refusal reason not utf-8", hex("01 02 C3 28"), CodecFailure::BadText},
      {"effect option byte 2", hex("05 01 78 02"), CodecFailure::BadOption},
      {"show colour cut short", hex("0C 00 00 00 00 80"), CodecFailure::UnexpectedEnd},
      {"coarse list of 2^64-1 objects", hex("0B FF FF FF FF FF FF FF FF FF 01"), CodecFailure::UnexpectedEnd},
      {"chunks list of 2^32-1", concat(hex("07 FF FF FF FF 0F"), std::vector<std::uint8_t>(64, 0)),
       CodecFailure::UnexpectedEnd},
      {"snapshot with 2^40 players", concat(hex("02 00 00 00 80 80 80 80 80 20"), std::vector<std::uint8_t>(200, 0)),
       CodecFailure::UnexpectedEnd},
      {"one coarse object with too few bytes for it", concat(hex("0B 01"), std::vector<std::uint8_t>(40, 0)),
       CodecFailure::UnexpectedEnd},
      {"welcome game text of 2^62 bytes", hex("00 18 07 00 00 00 80 80 80 80 80 80 80 80 40 7B 7D"),
       CodecFailure::UnexpectedEnd},
      {"look with a part of role 17",
       concat(hex("06 01  00 00 80 3F  00 01  01 70 11 00"), std::vector<std::uint8_t>(80, 0)),
       CodecFailure::InvalidValue},
      {"look with face 6", hex("06 01  00 00 80 3F  00 00 00 06 00"), CodecFailure::InvalidValue},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto decoded = decode_server_msg(row.bytes);
    // ASSERT_FALSE ends the row before decoded.error() is read, because error() on a successful
    // std::expected is undefined.
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), CodecError::decode(row.expected));
  }
}

TEST(ServerMsgWire, HeldItemWithHoldIndex6FailsAsInvalidValue) {
  const auto held = encode_one(*test::sample_player(1).held);
  ASSERT_EQ(held.back(), 2);  // the sample holds a bow
  // Once the ASSERT has confirmed that the final byte holds the hold value, only that byte is
  // patched: 5 must still decode, and 6, the next value, must fail as InvalidValue.
  auto bytes = held;
  bytes.back() = 5;
  EXPECT_TRUE(decode_one<vexa_core::world::HeldItem>(bytes).has_value());
  bytes.back() = 6;
  EXPECT_EQ(decode_one<vexa_core::world::HeldItem>(bytes), std::unexpected(CodecFailure::InvalidValue));
}

// decode_server_msg_into overwrites a message the caller already holds: decoding the same snapshot
// twice must not pile up into it, and a notice must fully replace the snapshot alternative.
TEST(ServerMsgWire, DecodingIntoAReusedMessage) {
  const auto messages = test::every_server_msg();
  const auto snapshot = encode_server_msg(messages[2]);
  const auto notice = encode_server_msg(messages[3]);
  // Entries 2 and 3 are the Snapshot and Notice samples, because the round-trip test ties each
  // entry's position to its variant index.
  ASSERT_TRUE(snapshot && notice);

  ServerMsg reused;
  ASSERT_TRUE(decode_server_msg_into(*snapshot, reused).has_value());
  EXPECT_EQ(reused, messages[2]);
  ASSERT_TRUE(decode_server_msg_into(*snapshot, reused).has_value());
  EXPECT_EQ(reused, messages[2]);
  ASSERT_TRUE(decode_server_msg_into(*notice, reused).has_value());
  EXPECT_EQ(reused, messages[3]);

  // Nothing of a partly decoded message survives a failure.
  ASSERT_TRUE(decode_server_msg_into(*snapshot, reused).has_value());
  // Dropping only the last byte lets the decoder fill most of the snapshot before it fails, which
  // gives the reset check below something to catch.
  const std::span cut(snapshot->data(), snapshot->size() - 1);
  ASSERT_FALSE(decode_server_msg_into(cut, reused).has_value());
  // After the failure, reused must equal a default ServerMsg, not the snapshot it held before and
  // not a half-filled one.
  EXPECT_EQ(reused, ServerMsg{});
}

}  // namespace
}  // namespace vexa_net
