#pragma once
// Identifiers of objects and players. Both are distinct types around a 32-bit
// number so that one can never be passed where the other is meant.

#include <compare>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace vexa_core::world {

// An object of the world; live objects and landscape objects share one space.
struct NetId {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(const NetId&, const NetId&) = default;
};

struct PlayerId {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(const PlayerId&, const PlayerId&) = default;
};

// Debug texts: "NetId(7)", "PlayerId(7)".
std::string to_debug_string(NetId id);
std::string to_debug_string(PlayerId id);
std::ostream& operator<<(std::ostream& out, NetId id);
std::ostream& operator<<(std::ostream& out, PlayerId id);

}  // namespace vexa_core::world

template <>
struct std::hash<vexa_core::world::NetId> {
  std::size_t operator()(vexa_core::world::NetId id) const noexcept { return std::hash<std::uint32_t>{}(id.value); }
};

template <>
struct std::hash<vexa_core::world::PlayerId> {
  std::size_t operator()(vexa_core::world::PlayerId id) const noexcept { return std::hash<std::uint32_t>{}(id.value); }
};
