/*
 * Binds each message type, and each record only messages carry, to its field table. The order of
 * the member pointers in an entry is the order of the bytes, so reordering one changes the
 * protocol. encode_value static-asserts that a table lists as many fields as the struct has
 * members, so a member added to a struct without being added here stops the build.
 */
#pragma once
// Field tables of the client and server messages and the records only they
// carry, each listing the members in wire order.

#include "vexa_net/client_msg.hpp"
#include "vexa_net/object_state.hpp"
#include "vexa_net/player_state.hpp"
#include "vexa_net/server_msg.hpp"
#include "vexa_net/wire/world_records.hpp"

namespace vexa_net::wire {

VEXA_WIRE_RECORD(ItemAction::SelectSlot, &R::slot);
VEXA_WIRE_RECORD(ItemAction::UseItem, &R::target, &R::charge);
VEXA_WIRE_RECORD(ItemAction::DropItem, &R::direction);
// ItemAction, ClientMsg and ServerMsg each wrap a std::variant in `value`, so each is encoded as
// the variant index followed by the fields of the alternative it holds.
VEXA_WIRE_RECORD(ItemAction, &R::value);

VEXA_WIRE_RECORD(ClientMsg::Hello, &R::protocol, &R::name, &R::play, &R::token, &R::ticket);
VEXA_WIRE_RECORD(ClientMsg::Input, &R::seq, &R::input);
VEXA_WIRE_RECORD(ClientMsg::UseObject, &R::object);
VEXA_WIRE_RECORD(ClientMsg::Action, &R::name, &R::args);
VEXA_WIRE_RECORD(ClientMsg::Item, &R::action);
VEXA_WIRE_RECORD(ClientMsg, &R::value);

VEXA_WIRE_RECORD(ObjectState, &R::id, &R::kind, &R::translation, &R::rotation, &R::scale, &R::primitive, &R::name,
                 &R::rig);
VEXA_WIRE_RECORD(InventoryEntry, &R::kind, &R::count);
VEXA_WIRE_RECORD(PoseStart, &R::name, &R::start_tick);
// Breath and Health hold only floats, the case the encoder copies whole as raw bytes instead of
// field by field.
VEXA_WIRE_RECORD(Breath, &R::left, &R::total);
VEXA_WIRE_RECORD(Health, &R::current, &R::maximum);
// Consecutive bounded fields are encoded and decoded as one run, with a single claim or bounds
// check. A field's place here therefore also decides which neighbours share its run.
VEXA_WIRE_RECORD(PlayerState, &R::player, &R::character, &R::acked_input, &R::input_backlog, &R::state, &R::primitive,
                 &R::name, &R::team, &R::score, &R::data, &R::connected, &R::inventory, &R::slot, &R::held,
                 &R::speed_factor, &R::jump_factor, &R::frozen, &R::scale, &R::swim, &R::dive, &R::aim_yaw,
                 &R::aim_pitch, &R::charging, &R::pose, &R::visibility, &R::breath, &R::health, &R::body, &R::scope);

VEXA_WIRE_RECORD(ServerMsg::Welcome, &R::protocol, &R::player, &R::tick, &R::server, &R::world, &R::game);
VEXA_WIRE_RECORD(ServerMsg::Refused, &R::reason);
VEXA_WIRE_RECORD(ServerMsg::Snapshot, &R::tick, &R::moved, &R::objects, &R::players, &R::sync);
VEXA_WIRE_RECORD(ServerMsg::Notice, &R::text);
VEXA_WIRE_RECORD(ServerMsg::Announce, &R::text);
VEXA_WIRE_RECORD(ServerMsg::ServerEffect, &R::name, &R::value);
VEXA_WIRE_RECORD(ServerMsg::Look, &R::player, &R::look);
VEXA_WIRE_RECORD(ServerMsg::Chunks, &R::chunks);
VEXA_WIRE_RECORD(ServerMsg::UnloadChunks, &R::keys);
VEXA_WIRE_RECORD(ServerMsg::ViewChunks, &R::chunks);
VEXA_WIRE_RECORD(ServerMsg::UnloadViewChunks, &R::keys);
VEXA_WIRE_RECORD(ServerMsg::Coarse, &R::objects);
VEXA_WIRE_RECORD(ServerMsg::Show, &R::slot, &R::text, &R::color);
VEXA_WIRE_RECORD(ServerMsg, &R::value);

}  // namespace vexa_net::wire
