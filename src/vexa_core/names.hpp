#pragma once
// Name look-ups of the system's fixed enumerations. Each enumeration declares its
// names once, as a table in variant order, and exposes it to these templates
// through an overload `name_table(E)` found by argument-dependent lookup:
//   from_name<character::Role>("torso")  -> Role::Torso
//   name_of(character::Role::Torso)     -> "torso"
// Look-ups are exact: case-sensitive, no trimming.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vexa_core {

template <class E>
constexpr std::size_t enum_count() {
  return name_table(E{}).size();
}

template <class E>
constexpr std::optional<E> from_name(std::string_view text) {
  const auto& table = name_table(E{});
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index] == text) return static_cast<E>(index);
  }
  return std::nullopt;
}

// The variant for a wire or file index, or nothing when the index is out of range.
template <class E>
constexpr std::optional<E> from_index(std::size_t index) {
  if (index >= enum_count<E>()) return std::nullopt;
  return static_cast<E>(index);
}

template <class E>
constexpr std::string_view name_of(E value) {
  const auto& table = name_table(value);
  const auto index = static_cast<std::size_t>(std::to_underlying(value));
  return index < table.size() ? table[index] : std::string_view{};
}

}  // namespace vexa_core
