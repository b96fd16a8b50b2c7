#pragma once
// The component that tells what a world entity is. Variant order is wire order.

#include <optional>
#include <variant>

#include "vexa_core/world/ids.hpp"

namespace vexa_core::world {

struct ObjectKind {
  // An object of the game whose body is not dynamic.
  struct Object {
    friend constexpr bool operator==(const Object&, const Object&) = default;
  };
  // An object with a dynamic body, moved by physics.
  struct Dynamic {
    friend constexpr bool operator==(const Dynamic&, const Dynamic&) = default;
  };
  // The character of a player.
  struct Character {
    PlayerId player;
    friend constexpr bool operator==(const Character&, const Character&) = default;
  };

  std::variant<Object, Dynamic, Character> value;

  static constexpr ObjectKind object() { return ObjectKind{Object{}}; }
  static constexpr ObjectKind dynamic() { return ObjectKind{Dynamic{}}; }
  static constexpr ObjectKind character(PlayerId player) { return ObjectKind{Character{player}}; }

  constexpr bool is_object() const { return std::holds_alternative<Object>(value); }
  constexpr bool is_dynamic() const { return std::holds_alternative<Dynamic>(value); }
  constexpr std::optional<PlayerId> character_of() const {
    if (const auto* character = std::get_if<Character>(&value)) return character->player;
    return std::nullopt;
  }

  friend constexpr bool operator==(const ObjectKind&, const ObjectKind&) = default;
};

}  // namespace vexa_core::world
