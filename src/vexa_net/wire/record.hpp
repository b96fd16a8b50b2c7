#pragma once
// Field tables of wire records. Every record type on the wire specialises
// `Record<T>` with `fields`, a tuple of member pointers in wire order; the
// generic codec (codec.hpp) encodes, decodes and sizes every record from it.
// An enumeration that has no name table in vexa_core specialises `EnumCount`.
//
//   template <> struct Record<Transform> {
//     static constexpr auto fields = std::tuple{&Transform::translation, &Transform::rotation, &Transform::scale};
//   };
//
// `aggregate_arity` counts the members of a plain struct; the codec refuses to
// compile a record whose table lists fewer members than the struct has.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vexa_net::wire {

template <class T>
struct Record;

template <class T>
concept WireRecord = requires {
  Record<T>::fields;
};

template <class Enum>
struct EnumCount;

template <class T>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;
}

namespace detail {

// Converts to a reference of anything, so that `T{AnyField{}...}` compiles
// exactly when T has at least that many members (no brace elision happens
// because every member can be initialised from one AnyField).
struct AnyField {
  template <class U>
  operator U&() const&&;  // NOLINT: implicit on purpose
};

template <class T, std::size_t... Index>
constexpr bool initialisable_with(std::index_sequence<Index...>) {
  return requires { T{(static_cast<void>(Index), AnyField{})...}; };
}

template <class T, std::size_t Count>
constexpr std::size_t arity_from() {
  if constexpr (!initialisable_with<T>(std::make_index_sequence<Count + 1>{})) {
    return Count;
  } else {
    return arity_from<T, Count + 1>();
  }
}

}  // namespace detail

// The number of members of an aggregate without base classes.
template <class T>
constexpr std::size_t aggregate_arity() {
  static_assert(std::is_aggregate_v<T>, "wire records are plain structs");
  return detail::arity_from<T, 0>();
}

}  // namespace vexa_net::wire
