#pragma once
// Where a player, an area, an object or a script lives: the lobby or an arena
// instance. Ordered: the lobby first, then arenas by index (variant order).

#include <compare>
#include <cstdint>
#include <optional>
#include <variant>

namespace vexa_core::world {

struct Scope {
  struct Lobby {
    friend constexpr auto operator<=>(const Lobby&, const Lobby&) = default;
  };
  struct Arena {
    std::uint32_t index = 0;
    friend constexpr auto operator<=>(const Arena&, const Arena&) = default;
  };

  std::variant<Lobby, Arena> value;

  static constexpr Scope lobby() { return Scope{Lobby{}}; }
  static constexpr Scope arena(std::uint32_t index) { return Scope{Arena{index}}; }

  constexpr bool is_lobby() const { return std::holds_alternative<Lobby>(value); }
  constexpr std::optional<std::uint32_t> arena_index() const {
    if (const auto* arena = std::get_if<Arena>(&value)) return arena->index;
    return std::nullopt;
  }

  friend constexpr auto operator<=>(const Scope&, const Scope&) = default;
};

}  // namespace vexa_core::world
