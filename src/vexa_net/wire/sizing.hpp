#pragma once
// Sizes of values on the wire, computed at compile time from their types: the
// fewest bytes a value can take (a list count the bytes left cannot hold is
// refused before anything is allocated), the most (bounded records are written
// into room claimed once and read without per-field checks), and which records
// are runs of floats whose wire form is their own memory. Encoding
// (encoding.hpp) and decoding (decoding.hpp) are both planned from these.

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_core/names.hpp"
#include "vexa_net/wire/record.hpp"
#include "vexa_net/wire/varint.hpp"

namespace vexa_net::wire {

namespace detail {

template <class T, template <class...> class Template>
inline constexpr bool is_instance_of = false;
template <template <class...> class Template, class... Args>
inline constexpr bool is_instance_of<Template<Args...>, Template> = true;

template <class T>
inline constexpr bool is_std_array = false;
template <class T, std::size_t N>
inline constexpr bool is_std_array<std::array<T, N>> = true;

template <class T>
concept OneByteInteger = std::same_as<T, std::uint8_t> || std::same_as<T, std::int8_t>;

template <class T>
concept VarintInteger =
    std::same_as<T, std::uint16_t> || std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t>;

template <class T>
concept ZigZagInteger = std::same_as<T, std::int32_t> || std::same_as<T, std::int64_t>;

template <class T>
concept Map = is_instance_of<T, std::map>;

template <class T>
concept Enum = std::is_enum_v<T>;

}  // namespace detail

template <detail::Enum E>
constexpr std::size_t enum_count() {
  if constexpr (requires { EnumCount<E>::value; }) {
    return EnumCount<E>::value;
  } else {
    return vexa_core::enum_count<E>();
  }
}

// The fewest bytes a value of T takes on the wire; a count of list items larger
// than the bytes left can hold is refused before anything is allocated.
template <class T>
constexpr std::size_t min_wire_size() {
  if constexpr (std::same_as<T, bool> || detail::OneByteInteger<T> || detail::VarintInteger<T> ||
                detail::ZigZagInteger<T> || detail::Enum<T>) {
    return 1;
  } else if constexpr (std::same_as<T, float>) {
    return 4;
  } else if constexpr (std::same_as<T, double>) {
    return 8;
  } else if constexpr (std::same_as<T, std::string> || detail::is_instance_of<T, std::vector> || detail::Map<T> ||
                       detail::is_instance_of<T, std::optional>) {
    return 1;
  } else if constexpr (detail::is_std_array<T>) {
    return std::tuple_size_v<T> * min_wire_size<typename T::value_type>();
  } else if constexpr (detail::is_instance_of<T, std::pair> || detail::is_instance_of<T, std::tuple>) {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::size_t{0} + ... + min_wire_size<std::tuple_element_t<I, T>>());
    }
    (std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (detail::is_instance_of<T, std::variant>) {
    return 1 + []<std::size_t... I>(std::index_sequence<I...>) {
      return std::min({min_wire_size<std::variant_alternative_t<I, T>>()...});
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (WireRecord<T>) {
    // A member added to a struct but not to its table would silently vanish
    // from the wire; refuse to compile instead.
    static_assert(field_count<T>() == aggregate_arity<T>(), "the field table must list every member of the record");
    return std::apply(
        [](auto... member) {
          return (std::size_t{0} + ... + min_wire_size<std::remove_cvref_t<decltype(std::declval<T&>().*member)>>());
        },
        Record<T>::fields);
  } else {
    static_assert(sizeof(T) == 0, "type has no wire form: add a Record<T> field table");
  }
}

inline constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

constexpr std::size_t add_sizes(std::size_t left, std::size_t right) {
  return left == unbounded || right == unbounded ? unbounded : left + right;
}

// The most bytes a value of T can take on the wire, or `unbounded` for types
// that hold texts, lists or maps.
template <class T>
constexpr std::size_t max_wire_size() {
  if constexpr (std::same_as<T, bool> || detail::OneByteInteger<T>) {
    return 1;
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    return VarintLimit<16>::max_bytes;
  } else if constexpr (std::same_as<T, std::uint32_t> || std::same_as<T, std::int32_t>) {
    return VarintLimit<32>::max_bytes;
  } else if constexpr (std::same_as<T, std::uint64_t> || std::same_as<T, std::int64_t> || detail::Enum<T>) {
    // An enumeration holding a value beyond its variants still writes it whole
    // before the failure is seen.
    return max_varint_bytes;
  } else if constexpr (std::same_as<T, float>) {
    return 4;
  } else if constexpr (std::same_as<T, double>) {
    return 8;
  } else if constexpr (std::same_as<T, std::string> || detail::is_instance_of<T, std::vector> || detail::Map<T>) {
    return unbounded;
  } else if constexpr (detail::is_instance_of<T, std::optional>) {
    return add_sizes(1, max_wire_size<typename T::value_type>());
  } else if constexpr (detail::is_std_array<T>) {
    constexpr std::size_t item = max_wire_size<typename T::value_type>();
    return item == unbounded ? unbounded : std::tuple_size_v<T> * item;
  } else if constexpr (detail::is_instance_of<T, std::pair> || detail::is_instance_of<T, std::tuple>) {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      std::size_t total = 0;
      ((total = add_sizes(total, max_wire_size<std::tuple_element_t<I, T>>())), ...);
      return total;
    }
    (std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (detail::is_instance_of<T, std::variant>) {
    return add_sizes(
        VarintLimit<32>::max_bytes, []<std::size_t... I>(std::index_sequence<I...>) {
          return std::max({max_wire_size<std::variant_alternative_t<I, T>>()...});
        }(std::make_index_sequence<std::variant_size_v<T>>{}));
  } else if constexpr (WireRecord<T>) {
    return std::apply(
        [](auto... member) {
          std::size_t total = 0;
          ((total = add_sizes(total, max_wire_size<std::remove_cvref_t<decltype(std::declval<T&>().*member)>>())), ...);
          return total;
        },
        Record<T>::fields);
  } else {
    static_assert(sizeof(T) == 0, "type has no wire form: add a Record<T> field table");
  }
}

template <class T>
concept Bounded = max_wire_size<T>()
!= unbounded;

// ---- runs of floats -----------------------------------------------------------

// The number of floats a record is made of when it holds nothing else, directly
// or through nested records (vectors, quaternions, transforms); 0 otherwise.
template <class T>
constexpr std::size_t float_count() {
  if constexpr (std::same_as<T, float>) {
    return 1;
  } else if constexpr (WireRecord<T> && !detail::is_instance_of<T, std::variant>) {
    if constexpr (field_count<T>() == 0) {
      return 0;
    } else {
      return std::apply(
          [](auto... member) {
            const std::size_t counts[] = {float_count<std::remove_cvref_t<decltype(std::declval<T&>().*member)>>()...};
            std::size_t total = 0;
            for (const std::size_t count : counts) {
              if (count == 0) return std::size_t{0};
              total += count;
            }
            return total;
          },
          Record<T>::fields);
    }
  } else {
    return 0;
  }
}

// Whether the floats of `value`, in table order, are numbered 0, 1, 2...
template <class T>
constexpr bool floats_numbered_from(const T& value, float& next) {
  if constexpr (std::same_as<T, float>) {
    return value == next++;
  } else {
    return std::apply([&](auto... member) { return (floats_numbered_from(value.*member, next) && ...); },
                      Record<T>::fields);
  }
}

// Whether the table lists the floats in the order they lie in memory: an
// object whose memory holds 0, 1, 2... is read back through the table.
template <class T, std::size_t... Index>
constexpr bool table_follows_memory(std::index_sequence<Index...>) {
  const auto numbered = std::bit_cast<T>(std::array<float, sizeof...(Index)>{static_cast<float>(Index)...});
  float next = 0.0F;
  return floats_numbered_from(numbered, next);
}

// Whether a record's wire form is its own memory: floats only, no padding, in
// table order, on a little-endian machine. Such a record is copied whole rather
// than float by float; the check runs at compile time.
template <class T>
constexpr bool is_float_run() {
  if constexpr (std::endian::native == std::endian::little && float_count<T>() > 1 &&
                sizeof(T) == float_count<T>() * sizeof(float) && std::is_trivially_copyable_v<T>) {
    return table_follows_memory<T>(std::make_index_sequence<float_count<T>()>{});
  } else {
    return false;
  }
}

// ---- runs of bounded fields ---------------------------------------------------

// A record's fields of bounded size that follow one another (ids, floats, flags
// between two texts) are written into room claimed once for the whole run, and
// read without per-field checks when the bytes left hold the run's largest form.

template <class T, std::size_t Index>
using FieldType = std::remove_cvref_t<decltype(std::declval<T&>().*std::get<Index>(Record<T>::fields))>;

// The index after the last field of the bounded run that starts at First.
template <class T, std::size_t First>
constexpr std::size_t bounded_run_end() {
  if constexpr (First < field_count<T>()) {
    if constexpr (Bounded<FieldType<T, First>>) {
      return bounded_run_end<T, First + 1>();
    } else {
      return First;
    }
  } else {
    return First;
  }
}

template <class T, std::size_t First, std::size_t End>
constexpr std::size_t run_max_size() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (std::size_t{0} + ... + max_wire_size<FieldType<T, First + I>>());
  }
  (std::make_index_sequence<End - First>{});
}

// Calls `visit` with each field of `value` from First up to End.
template <std::size_t First, std::size_t End, class T, class Visit>
void for_fields(T& value, Visit&& visit) {
  using Plain = std::remove_const_t<T>;
  [&]<std::size_t... I>(std::index_sequence<I...>) { (visit(value.*std::get<First + I>(Record<Plain>::fields)), ...); }
  (std::make_index_sequence<End - First>{});
}

}  // namespace vexa_net::wire
