#pragma once
// The kind of world a game server runs: the lobby with its slot arenas, or one
// arena as a world of its own. Variant order is the wire order.

#include <string>
#include <utility>
#include <variant>

#include "vexa_core/text/placeholders.hpp"

namespace vexa_game::validate {

struct WorldKind {
  struct Lobby {
    friend constexpr bool operator==(const Lobby&, const Lobby&) = default;
  };
  struct Arena {
    std::string name;
    friend bool operator==(const Arena&, const Arena&) = default;
  };

  std::variant<Lobby, Arena> value;

  static WorldKind lobby() { return WorldKind{Lobby{}}; }
  static WorldKind arena(std::string name) { return WorldKind{Arena{std::move(name)}}; }

  bool is_lobby() const { return std::holds_alternative<Lobby>(value); }
  // The arena's name, or nothing for the lobby.
  const std::string* arena_name() const {
    const auto* arena = std::get_if<Arena>(&value);
    return arena ? &arena->name : nullptr;
  }

  friend bool operator==(const WorldKind&, const WorldKind&) = default;
};

// The debug text used in log records: Lobby, or Arena("name") with the name
// quoted and escaped so that a hostile name cannot break the log line.
inline std::string to_debug_string(const WorldKind& world) {
  const std::string* name = world.arena_name();
  if (name == nullptr) return "Lobby";
  return "Arena(" + vexa_core::text::quoted_form(*name) + ")";
}

}  // namespace vexa_game::validate
