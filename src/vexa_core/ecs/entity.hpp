#pragma once
// The handle of an entity: a slot index and the generation of that slot. A slot
// gets a new generation whenever its entity is despawned, so a handle kept past
// the despawn never matches the slot's next occupant.

#include <compare>
#include <cstdint>
#include <functional>

namespace vexa_core::ecs {

struct Entity {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  friend constexpr auto operator<=>(const Entity&, const Entity&) = default;
};

}  // namespace vexa_core::ecs

template <>
struct std::hash<vexa_core::ecs::Entity> {
  std::size_t operator()(vexa_core::ecs::Entity entity) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{entity.generation} << 32U) | entity.index);
  }
};
