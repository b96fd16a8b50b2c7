#pragma once
// The handle of one rigid body, the collision groups and roles of the physics
// world, and the 128-bit tag that every collider carries.

#include <cstdint>
#include <functional>

namespace vexa_physics {

// Index into the world's body table plus the generation of that slot, so that a
// handle of a removed body never reaches the body that reuses its slot.
struct Body {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend constexpr bool operator==(const Body&, const Body&) = default;
};

// Membership and filter bits: two colliders interact only when the membership
// of each intersects the filter of the other.
inline constexpr std::uint32_t GROUP_BOXES = 1;       // static and dynamic objects, landscape
inline constexpr std::uint32_t GROUP_CHARACTERS = 2;  // player character bodies
inline constexpr std::uint32_t GROUP_PUSHERS = 4;     // kinematic member of a moving object
inline constexpr std::uint32_t GROUP_PLATFORMS = 8;   // fixed member of a moving object; driven vehicles
inline constexpr std::uint32_t GROUP_ALL = 0xFFFFFFFFU;

struct CollisionGroups {
  std::uint32_t membership = GROUP_ALL;
  std::uint32_t filter = GROUP_ALL;
  friend constexpr bool operator==(const CollisionGroups&, const CollisionGroups&) = default;
};

constexpr bool groups_interact(CollisionGroups a, CollisionGroups b) {
  return (a.membership & b.filter) != 0 && (b.membership & a.filter) != 0;
}

enum class BodyRole : std::uint8_t { Character = 0, Passenger = 1, Vehicle = 2 };

// Any byte other than 0 and 1 counts as a vehicle.
constexpr BodyRole body_role_from_byte(std::uint8_t value) {
  if (value == 0) return BodyRole::Character;
  if (value == 1) return BodyRole::Passenger;
  return BodyRole::Vehicle;
}

// The groups of a character body in each role.
constexpr CollisionGroups groups_of_role(BodyRole role, bool players_collide) {
  switch (role) {
    case BodyRole::Character:
      return {GROUP_CHARACTERS, GROUP_BOXES | GROUP_PLATFORMS | (players_collide ? GROUP_CHARACTERS : 0U)};
    case BodyRole::Passenger:
      return {0, 0};
    case BodyRole::Vehicle:
      break;
  }
  return {GROUP_CHARACTERS | GROUP_PLATFORMS, GROUP_BOXES | GROUP_CHARACTERS | GROUP_PLATFORMS};
}

inline constexpr std::uint64_t TAG_CHARACTER = 1;  // id is the player's id
inline constexpr std::uint64_t TAG_OWNED = 2;      // id is the owning player's id
inline constexpr std::uint64_t TAG_VEHICLE = 4;    // the character body drives a vehicle

// Low 64 bits `id`, high 64 bits `kind`. Boxes carry zero.
struct ColliderTag {
  std::uint64_t id = 0;
  std::uint64_t kind = 0;
  constexpr bool has(std::uint64_t kind_bit) const { return (kind & kind_bit) != 0; }
  friend constexpr bool operator==(const ColliderTag&, const ColliderTag&) = default;
};

enum class BodyType : std::uint8_t { Fixed, Dynamic, KinematicPosition };

}  // namespace vexa_physics

template <>
struct std::hash<vexa_physics::Body> {
  std::size_t operator()(vexa_physics::Body body) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{body.generation} << 32) | body.index);
  }
};
