#include "vexa_core/world/world.hpp"

#include <algorithm>
#include <limits>

namespace vexa_core::world {

Spawned World::spawn_primitive(const Transform& transform, const Primitive& primitive, const ObjectKind& kind) {
  const NetId id = next_id;
  if (next_id.value != std::numeric_limits<std::uint32_t>::max()) ++next_id.value;
  return Spawned{entities.spawn(id, transform, primitive, kind), id};
}

Spawned World::spawn_primitive_with_id(NetId id, const Transform& transform, const Primitive& primitive,
                                       const ObjectKind& kind) {
  // id + 1 wraps to 0 for the largest id, which leaves next_id where it is.
  const std::uint32_t after = id.value + 1U;
  next_id.value = std::max(next_id.value, after);
  return Spawned{entities.spawn(id, transform, primitive, kind), id};
}

}  // namespace vexa_core::world
