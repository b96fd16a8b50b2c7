#pragma once
// The full state of one object in a snapshot. Field order is the wire order.

#include <optional>
#include <string>

#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/object_kind.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_net {

struct ObjectState {
  vexa_core::world::NetId id;
  vexa_core::world::ObjectKind kind;
  vexa_core::Vec3 translation;
  vexa_core::Quat rotation;
  vexa_core::Vec3 scale{1.0F, 1.0F, 1.0F};
  vexa_core::world::Primitive primitive;
  std::optional<std::string> name;  // for use prompts and picking
  std::optional<std::string> rig;   // the game's rigs first, then the built-in ones

  friend bool operator==(const ObjectState&, const ObjectState&) = default;
};

}  // namespace vexa_net
