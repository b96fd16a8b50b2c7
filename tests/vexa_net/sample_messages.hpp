/*
 * Builds sample values whose fields are set away from their defaults, mostly to distinct values,
 * so a field that is dropped, swapped or mis-encoded changes a round trip's bytes or breaks its
 * equality check. The builders nest. sample_player, sample_object and sample_sync fill the
 * snapshot. sample_landscape_object fills sample_chunk and the coarse list. every_server_msg wraps
 * all of these, plus sample_look, in ServerMsg values. Most builders take an index that changes
 * ids, names and positions, so two samples differ. Cyrillic texts make every text field carry
 * multi-byte UTF-8.
 */
#pragma once
// Server messages with every field set to a distinct value, one of each
// variant, for round trips.

#include <vector>

#include "vexa_core/character/rig.hpp"
#include "vexa_net/client_msg.hpp"
#include "vexa_net/server_msg.hpp"

namespace vexa_net::test {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;

// index sets the player id, the character id (offset from 4194304, which is 2^22 and encodes as a
// four-byte varint, as UseObject's bytes show), acked_input, the x position, the name and the
// arena scope (index % 4). So sample_player(1) and sample_player(2) differ. Negative values such
// as input_backlog -3 and score -42 put negative numbers into those fields.
inline PlayerState sample_player(std::uint32_t index) {
  PlayerState state;
  state.player = PlayerId{index};
  state.character = NetId{4194304 + index};
  state.acked_input = 1000 + index;
  state.input_backlog = -3;
  state.state.position = {1.0F * index, 2.0F, -3.5F};
  state.state.vertical_speed = -9.5F;
  state.state.grounded = true;
  state.state.platform = NetId{77};
  state.state.heading = 1.25F;
  state.state.velocity = {0.5F, -0.25F};
  state.state.immersion = 0.75F;
  state.state.swimming = true;
  state.primitive.shape = vexa_core::world::Shape::Capsule;
  state.primitive.color = {0.1F, 0.2F, 0.3F};
  state.primitive.material = {0.9F, 0.1F, 2.0F, true};
  state.name = "Игрок " + std::to_string(index);
  state.team = 1;
  state.score = -42;
  state.data = {{"coins", Scalar::number(12.5)}, {"vip", Scalar::boolean(true)}, {"title", Scalar::text("герой")}};
  state.connected = false;
  state.inventory = {{"key", 2}, {"bow", 1}};
  state.slot = 3;
  vexa_core::world::HeldItem held;
  held.primitive.shape = vexa_core::world::Shape::Cylinder;
  held.size = {0.2F, 1.0F, 0.2F};
  held.needs = "arrow";
  held.usable = false;
  held.hold = vexa_core::world::HoldStyle::Bow;
  state.held = held;
  state.speed_factor = 1.5F;
  state.jump_factor = 0.5F;
  // frozen is left true here; the bulk paths test sets it false and true in turn to find which
  // byte holds it.
  state.frozen = true;
  state.scale = 2.5F;
  state.swim = false;
  state.dive = true;
  state.aim_yaw = 3.0F;
  state.aim_pitch = -0.5F;
  state.charging = true;
  state.pose = PoseStart{"wave", 123456789};
  state.visibility = vexa_core::world::Visibility::Owner;
  state.breath = Breath{3.0F, 10.0F};
  state.health = Health{75.0F, 100.0F};
  state.body.kind = vexa_core::body::BodyKind::Car;
  state.body.collider = vexa_core::body::Collider::box({1.0F, 0.5F, 2.0F});
  state.body.swims = false;
  state.scope = Scope::arena(index % 4);
  return state;
}

// index % 3 picks one of the three kind constructors, and the parity of index sets exactly one of
// name and rig. Indexes 0, 1 and 2 therefore cover each kind and both states of each optional.
inline ObjectState sample_object(std::uint32_t index) {
  ObjectState object;
  object.id = NetId{index};
  object.kind = index % 3 == 0   ? vexa_core::world::ObjectKind::object()
                : index % 3 == 1 ? vexa_core::world::ObjectKind::dynamic()
                                 : vexa_core::world::ObjectKind::character(PlayerId{index});
  object.translation = {1.0F, 2.0F, 3.0F};
  object.rotation = {0.0F, 0.7071068F, 0.0F, 0.7071068F};
  object.scale = {2.0F, 2.0F, 2.0F};
  object.primitive.shape = vexa_core::world::Shape::Sphere;
  object.name = index % 2 == 0 ? std::optional<std::string>("дверь") : std::nullopt;
  object.rig = index % 2 == 1 ? std::optional<std::string>("horse") : std::nullopt;
  return object;
}

inline vexa_core::world::GameSync sample_sync() {
  using namespace vexa_core::world;
  GameSync sync;
  sync.removed = {NetId{1}, NetId{2}};
  sync.recolored = {{NetId{3}, {1.0F, 0.5F, 0.0F}}};
  sync.doors = {DoorSync{NetId{4}, 0.0F, 1.0F, 600}};
  AreaSync area;
  // This filled area sits next to a default-constructed AreaSync in areas, so defaults and set
  // values of every area field are encoded in one sync.
  area.scope = Scope::arena(2);
  area.label = "раунд";
  area.match_id = 9;
  area.generation = 3;
  area.phase = RoundPhase::Countdown;
  area.deadline = 7200;
  // team_scores holds a negative score and a zero, and state mixes a number with a text scalar.
  area.team_scores = {5, -1, 0};
  area.state = {{"left", Scalar::number(3.0)}, {"boss", Scalar::text("дракон")}};
  sync.areas = {AreaSync{}, area};
  // The second launcher leaves its optional empty, so both the present and the absent form go
  // through the codec.
  sync.launchers = {LauncherSync{NetId{5}, 900, 3}, LauncherSync{NetId{6}, std::nullopt, 0}};
  sync.motions = {MotionSync{NetId{7}, {0.0F, 1.0F, 2.0F}, {3.0F, 4.0F, 5.0F}, 100, 160}};
  sync.hidden = {NetId{8}};
  sync.shown = {NetId{9}};
  sync.passable = {NetId{10}, NetId{11}};
  sync.vehicles = {
      VehicleSync{NetId{12}, {1.0F, 0.0F, 1.0F}, 1.5F, 4.0F, -2.0F, 0.5F, {{PlayerId{1}, 0}, {PlayerId{2}, 3}}}};
  return sync;
}

inline vexa_game::landscape::LandscapeObject sample_landscape_object(std::uint32_t index) {
  vexa_game::landscape::LandscapeObject object;
  // Ids start from 1048576 (2^20), so they need a three-byte varint, one byte fewer than the
  // player's character id. visible follows index parity and solid follows index % 3, so the
  // objects built for 1, 2, 5 and 6 vary in both flags.
  object.id = NetId{1048576 + index};
  object.position = {64.0F * index, 0.5F, -10.0F};
  object.rotation = {0.0F, 0.3826834F, 0.0F, 0.9238795F};
  object.size = {4.0F, 1.0F, 4.0F};
  object.shape = vexa_core::world::Shape::Cylinder;
  object.color = {0.2F, 0.8F, 0.2F};
  object.material = {0.3F, 0.0F, 1.5F, false};
  object.visible = index % 2 == 0;
  object.solid = index % 3 == 0;
  return object;
}

inline vexa_game::landscape::Chunk sample_chunk(std::int32_t cx, std::int32_t cz) {
  vexa_game::landscape::Chunk chunk;
  chunk.key = {cx, cz};
  chunk.objects = {sample_landscape_object(1), sample_landscape_object(2)};
  chunk.names = {{NetId{1048577}, "камень"}};
  chunk.min = {-1.0F, -2.0F, -3.0F};
  chunk.max = {60.0F, 8.0F, 63.0F};
  return chunk;
}

inline vexa_core::character::CharacterLook sample_look() {
  using namespace vexa_core::character;
  CharacterLook look;
  look.scale = 1.5F;
  look.rig = *Rig::builtin("bee");
  // Dereferences Rig::builtin("bee") and indexes parts[0], so this needs that rig to exist with at
  // least one part. Clearing the first part's color puts one absent optional inside the rig.
  look.rig.parts[0].color.reset();
  look.face = Face::Surprised;
  look.attachments = {Attachment{Socket::HandR, {}, {0.1F, 0.5F, 0.1F}, {0.0F, 0.2F, 0.0F}}};
  return look;
}

// One message of every variant, in variant order.
inline std::vector<ServerMsg> every_server_msg() {
  // The snapshot gathers objects 0 to 2, which cover all three object kinds, two different players
  // and the full sample sync.
  ServerMsg::Snapshot snapshot;
  snapshot.tick = 987654321;
  snapshot.moved = {
      {NetId{5}, vexa_core::world::Transform{{1.0F, 2.0F, 3.0F}, {0.0F, 0.0F, 0.0F, 1.0F}, {1.0F, 1.0F, 1.0F}}}};
  snapshot.objects = {sample_object(0), sample_object(1), sample_object(2)};
  snapshot.players = {sample_player(1), sample_player(2)};
  snapshot.sync = sample_sync();
  // Chunks and ViewChunks reuse sample_chunk with negative and large keys. The two unload messages
  // carry bare keys, including negative coordinates.
  return {
      ServerMsg{ServerMsg::Welcome{PROTOCOL, PlayerId{3}, 42, "сервер", vexa_game::validate::WorldKind::arena("поле"),
                                   "{\"name\":\"игра\"}"}},
      ServerMsg{ServerMsg::Refused{"сервер полон"}},
      ServerMsg{snapshot},
      ServerMsg{ServerMsg::Notice{"внимание"}},
      ServerMsg{ServerMsg::Announce{"победа"}},
      ServerMsg{ServerMsg::ServerEffect{"boom", Scalar::number(2.0)}},
      ServerMsg{ServerMsg::Look{PlayerId{8}, sample_look()}},
      ServerMsg{ServerMsg::Chunks{{sample_chunk(0, 0), sample_chunk(-1, 2)}}},
      ServerMsg{ServerMsg::UnloadChunks{{{-3, 2}, {7, -7}}}},
      ServerMsg{ServerMsg::ViewChunks{{sample_chunk(100, -100)}}},
      ServerMsg{ServerMsg::UnloadViewChunks{{{0, 0}}}},
      ServerMsg{ServerMsg::Coarse{{sample_landscape_object(5), sample_landscape_object(6)}}},
      ServerMsg{ServerMsg::Show{"top", "Старт!", {1.0F, 0.8F, 0.0F}}},
  };
}

}  // namespace vexa_net::test
