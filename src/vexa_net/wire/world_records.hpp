/*
 * Gives each world, character, body and landscape type a Record table, so that the generic codec
 * in codec.hpp can encode, decode and size it. Each list is in wire order, so moving or inserting
 * a member changes the wire form on both sides. Every member of a struct must appear:
 * min_wire_size asserts at compile time that the table is as long as the struct's aggregate arity.
 */
#pragma once
// Field tables of the world, character, body and landscape records that the
// messages carry, each listing the members in wire order.

#include <tuple>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/game_sync.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_game/landscape/chunk.hpp"
#include "vexa_game/validate/world_kind.hpp"
#include "vexa_net/wire/record.hpp"

namespace vexa_net::wire {

// Declares the table of a record type; `fields` lists its member pointers.
#define VEXA_WIRE_RECORD(Type, ...)                         \
  template <>                                               \
  struct Record<Type> {                                     \
    using R = Type;                                         \
    static constexpr auto fields = std::tuple{__VA_ARGS__}; \
  }
// With an empty tuple, field_count is 0, so the arity check passes only for a struct with no
// members. Such a record has a minimum and maximum wire size of 0 and writes nothing. No `R` alias
// is declared because no member pointer is named.
#define VEXA_WIRE_EMPTY_RECORD(Type)               \
  template <>                                      \
  struct Record<Type> {                            \
    static constexpr auto fields = std::tuple<>{}; \
  }

// Plain vectors.
VEXA_WIRE_RECORD(vexa_core::Vec2, &R::x, &R::y);
// If x, y and z are floats laid out in this order with no padding, is_float_run holds and, on
// little-endian machines, the codec copies the record's memory whole. A table order that differs
// from memory order falls back to copying float by float.
VEXA_WIRE_RECORD(vexa_core::Vec3, &R::x, &R::y, &R::z);
VEXA_WIRE_RECORD(vexa_core::Quat, &R::x, &R::y, &R::z, &R::w);

// World values.
VEXA_WIRE_RECORD(vexa_core::world::NetId, &R::value);
VEXA_WIRE_RECORD(vexa_core::world::PlayerId, &R::value);
// float_count sums its members' float counts but gives 0 as soon as any one of them is 0.
// Transform can therefore be copied whole only if every nested record is made of floats alone.
VEXA_WIRE_RECORD(vexa_core::world::Transform, &R::translation, &R::rotation, &R::scale);
VEXA_WIRE_RECORD(vexa_core::world::Scalar, &R::value);
// Nested struct types need tables of their own: the codec sizes each member by its own type, and a
// struct with no Record stops compilation at min_wire_size's "no wire form" assertion.
VEXA_WIRE_EMPTY_RECORD(vexa_core::world::Scope::Lobby);
VEXA_WIRE_RECORD(vexa_core::world::Scope::Arena, &R::index);
VEXA_WIRE_RECORD(vexa_core::world::Scope, &R::value);
VEXA_WIRE_EMPTY_RECORD(vexa_core::world::ObjectKind::Object);
VEXA_WIRE_EMPTY_RECORD(vexa_core::world::ObjectKind::Dynamic);
VEXA_WIRE_RECORD(vexa_core::world::ObjectKind::Character, &R::player);
VEXA_WIRE_RECORD(vexa_core::world::ObjectKind, &R::value);
VEXA_WIRE_RECORD(vexa_core::world::PlayerInput, &R::move, &R::jump, &R::yaw, &R::pitch, &R::charging, &R::stick,
                 &R::descend);
VEXA_WIRE_RECORD(vexa_core::world::Material, &R::roughness, &R::metallic, &R::emissive, &R::checker);
VEXA_WIRE_RECORD(vexa_core::world::Primitive, &R::shape, &R::color, &R::material);
VEXA_WIRE_RECORD(vexa_core::world::HeldItem, &R::primitive, &R::size, &R::needs, &R::usable, &R::hold);
VEXA_WIRE_RECORD(vexa_core::world::CharacterState, &R::position, &R::vertical_speed, &R::grounded, &R::platform,
                 &R::heading, &R::velocity, &R::immersion, &R::swimming);

// Synchronisation records.
VEXA_WIRE_RECORD(vexa_core::world::DoorSync, &R::door, &R::from, &R::to, &R::start);
// Bounded fields that follow one another between unbounded ones, such as texts or lists, form runs
// that are written into one claimed room. Moving a field in this table also moves those run
// boundaries.
VEXA_WIRE_RECORD(vexa_core::world::AreaSync, &R::scope, &R::label, &R::match_id, &R::generation, &R::phase,
                 &R::deadline, &R::team_scores, &R::state);
VEXA_WIRE_RECORD(vexa_core::world::LauncherSync, &R::zone, &R::start, &R::waiting);
VEXA_WIRE_RECORD(vexa_core::world::MotionSync, &R::object, &R::from, &R::to, &R::start, &R::end);
VEXA_WIRE_RECORD(vexa_core::world::VehicleSync, &R::vehicle, &R::position, &R::yaw, &R::velocity_x, &R::velocity_z,
                 &R::vertical_speed, &R::occupants);
VEXA_WIRE_RECORD(vexa_core::world::GameSync, &R::removed, &R::recolored, &R::doors, &R::areas, &R::launchers,
                 &R::motions, &R::hidden, &R::shown, &R::passable, &R::vehicles);

// Characters and bodies.
VEXA_WIRE_RECORD(vexa_core::character::RigPart, &R::name, &R::role, &R::shape, &R::size, &R::pivot, &R::center,
                 &R::color, &R::shade, &R::material, &R::visible);
VEXA_WIRE_RECORD(vexa_core::character::Rig, &R::layout, &R::parts, &R::sockets);
VEXA_WIRE_RECORD(vexa_core::character::Attachment, &R::socket, &R::primitive, &R::size, &R::offset);
VEXA_WIRE_RECORD(vexa_core::character::CharacterLook, &R::scale, &R::rig, &R::face, &R::attachments);
VEXA_WIRE_RECORD(vexa_core::body::Collider::Capsule, &R::half_height, &R::radius);
VEXA_WIRE_RECORD(vexa_core::body::Collider::Box, &R::half_extents);
VEXA_WIRE_RECORD(vexa_core::body::Collider, &R::value);
VEXA_WIRE_RECORD(vexa_core::body::BodyParams, &R::kind, &R::speed, &R::accel, &R::turn, &R::climb, &R::collider,
                 &R::eye_height, &R::swims, &R::hands);

// Landscape and worlds.
VEXA_WIRE_RECORD(vexa_game::landscape::ChunkKey, &R::cx, &R::cz);
VEXA_WIRE_RECORD(vexa_game::landscape::LandscapeObject, &R::id, &R::position, &R::rotation, &R::size, &R::shape,
                 &R::color, &R::material, &R::visible, &R::solid);
VEXA_WIRE_RECORD(vexa_game::landscape::Chunk, &R::key, &R::objects, &R::names, &R::min, &R::max);
VEXA_WIRE_EMPTY_RECORD(vexa_game::validate::WorldKind::Lobby);
VEXA_WIRE_RECORD(vexa_game::validate::WorldKind::Arena, &R::name);
VEXA_WIRE_RECORD(vexa_game::validate::WorldKind, &R::value);

}  // namespace vexa_net::wire
