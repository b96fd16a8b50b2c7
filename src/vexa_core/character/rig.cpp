/*
 * Builds a default part from name, role and size, and finds a rig's first part of a role by linear
 * search, or nullptr when none matches.
 */
#include "vexa_core/character/rig.hpp"

#include <utility>

namespace vexa_core::character {

RigPart RigPart::make(std::string name, Role role, Vec3 size) {
  RigPart part;
  part.name = std::move(name);
  part.role = role;
  part.size = size;
  return part;
}

const RigPart* Rig::by_role(Role role) const {
  for (const RigPart& part : parts) {
    if (part.role == role) return &part;
  }
  return nullptr;
}

}  // namespace vexa_core::character
