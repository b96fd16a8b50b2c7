#pragma once
// The world's object store: the entity-component store plus the counter of
// automatic identifiers. Every spawned entity carries its NetId, Transform,
// Primitive and ObjectKind; the simulation adds its own components.

#include <cstdint>

#include "vexa_core/ecs/store.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/transform.hpp"

namespace vexa_core::world {

struct Spawned {
  ecs::Entity entity;
  NetId id;
};

struct World {
  ecs::Store entities;
  NetId next_id{0};  // what the next spawn without an explicit id receives

  // Takes `next_id` and raises it by one; at the largest value it stays there
  // (2^32 spawns in one world), so identifiers repeat from then on.
  Spawned spawn_primitive(const Transform& transform, const Primitive& primitive, const ObjectKind& kind);

  // Uses the caller's id and keeps `next_id` above it. Collisions with existing
  // ids are the caller's business.
  Spawned spawn_primitive_with_id(NetId id, const Transform& transform, const Primitive& primitive,
                                  const ObjectKind& kind);
};

}  // namespace vexa_core::world
