#pragma once
// The one generic routine of the compact binary encoding: how each kind of value
// is encoded, decoded and how few bytes it can take on the wire. Records are
// walked through their field tables (record.hpp), enumerations and variants
// through their variant index. Everything here is inline so that a message
// type's codec compiles into straight-line code with no virtual calls.
//
// Decoding writes into an existing value and reuses its strings and vectors, so
// that a message decoded into the same object every tick stops allocating.
//
// A record of bounded size (floats, ids, flags, no texts or lists) is written
// into room claimed once for its largest form, and read without a bounds check
// per field when the bytes left can hold its largest form; the checked path
// handles the rest, so both give the same bytes and the same failures. The same
// holds for a run of bounded fields inside a larger record, and a record made
// only of floats (vectors, transforms) is copied whole.

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_core/names.hpp"
#include "vexa_net/wire/reader.hpp"
#include "vexa_net/wire/record.hpp"
#include "vexa_net/wire/utf8.hpp"
#include "vexa_net/wire/writer.hpp"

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

// ---- encoding ---------------------------------------------------------------

// Sink is Writer, or RawWriter inside the claimed room of a bounded value.
template <class Sink, class T>
void encode_value(Sink& sink, const T& value);

inline void encode_text(Writer& writer, const std::string& text) {
  const std::span bytes{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  // The other side refuses a text that is not UTF-8, so it must not be sent.
  if (!is_valid_utf8(bytes)) writer.fail(CodecFailure::NotEncodable);
  writer.put_varint(text.size());
  writer.put_bytes(bytes);
}

// Encodes the fields of a record from First on, each bounded run at once.
template <class T, std::size_t First>
void encode_fields(Writer& writer, const T& value) {
  if constexpr (First < field_count<T>()) {
    constexpr std::size_t end = bounded_run_end<T, First>();
    if constexpr (end == First) {
      encode_value(writer, value.*std::get<First>(Record<T>::fields));
      encode_fields<T, First + 1>(writer, value);
    } else {
      RawWriter raw(writer, writer.claim(run_max_size<T, First, end>()));
      for_fields<First, end>(value, [&](const auto& field) { encode_value(raw, field); });
      writer.commit(raw.end());
      encode_fields<T, end>(writer, value);
    }
  }
}

// Encodes `items` of a bounded type into room claimed once for all of them.
template <class Item>
void encode_bounded_items(Writer& writer, std::span<const Item> items) {
  RawWriter raw(writer, writer.claim(items.size() * max_wire_size<Item>()));
  for (const Item& item : items) encode_value(raw, item);
  writer.commit(raw.end());
}

template <class Sink, class T>
void encode_value(Sink& sink, const T& value) {
  if constexpr (std::same_as<Sink, Writer> && Bounded<T> && max_wire_size<T>() > 1) {
    encode_bounded_items<T>(sink, std::span(&value, 1));
  } else if constexpr (std::same_as<T, bool>) {
    sink.put_byte(value ? 1 : 0);
  } else if constexpr (detail::OneByteInteger<T>) {
    sink.put_byte(static_cast<std::uint8_t>(value));
  } else if constexpr (detail::VarintInteger<T>) {
    sink.put_varint(value);
  } else if constexpr (std::same_as<T, std::int32_t>) {
    const auto bits = static_cast<std::uint32_t>(value);
    sink.put_varint((bits << 1) ^ static_cast<std::uint32_t>(value >> 31));
  } else if constexpr (std::same_as<T, std::int64_t>) {
    const auto bits = static_cast<std::uint64_t>(value);
    sink.put_varint((bits << 1) ^ static_cast<std::uint64_t>(value >> 63));
  } else if constexpr (std::same_as<T, float>) {
    sink.put_f32(value);
  } else if constexpr (std::same_as<T, double>) {
    sink.put_f64(value);
  } else if constexpr (std::same_as<T, std::string>) {
    encode_text(sink, value);
  } else if constexpr (detail::is_instance_of<T, std::vector>) {
    using Item = typename T::value_type;
    sink.put_varint(value.size());
    if constexpr (Bounded<Item>) {
      encode_bounded_items<Item>(sink, value);
    } else {
      for (const auto& item : value) encode_value(sink, item);
    }
  } else if constexpr (detail::Map<T>) {
    sink.put_varint(value.size());
    for (const auto& [key, item] : value) {
      encode_value(sink, key);
      encode_value(sink, item);
    }
  } else if constexpr (detail::is_instance_of<T, std::optional>) {
    sink.put_byte(value ? 1 : 0);
    if (value) encode_value(sink, *value);
  } else if constexpr (detail::is_std_array<T>) {
    for (const auto& item : value) encode_value(sink, item);
  } else if constexpr (detail::is_instance_of<T, std::pair> || detail::is_instance_of<T, std::tuple>) {
    std::apply([&](const auto&... item) { (encode_value(sink, item), ...); }, value);
  } else if constexpr (detail::is_instance_of<T, std::variant>) {
    if (value.valueless_by_exception()) {
      sink.fail(CodecFailure::NotEncodable);
      return;
    }
    sink.put_varint(value.index());
    // A chain of index tests rather than std::visit, whose table of function
    // pointers costs an indirect call per value.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((value.index() == I ? (encode_value(sink, *std::get_if<I>(&value)), true) : false) || ...);
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (detail::Enum<T>) {
    const auto index = static_cast<std::uint64_t>(std::to_underlying(value));
    if (index >= enum_count<T>()) sink.fail(CodecFailure::NotEncodable);
    sink.put_varint(index);
  } else if constexpr (WireRecord<T>) {
    static_assert(field_count<T>() == aggregate_arity<T>(), "the field table must list every member of the record");
    if constexpr (is_float_run<T>()) {
      sink.put_bytes({reinterpret_cast<const std::uint8_t*>(&value), sizeof value});
      return;
    }
    if constexpr (std::same_as<Sink, Writer>) {
      encode_fields<T, 0>(sink, value);
    } else {
      std::apply([&](auto... member) { (encode_value(sink, value.*member), ...); }, Record<T>::fields);
    }
  } else {
    static_assert(sizeof(T) == 0, "type has no wire form: add a Record<T> field table");
  }
}

// ---- decoding ---------------------------------------------------------------

// Source is Reader, or RawReader over bytes known to hold a bounded value.
template <class Source, class T>
void decode_value(Source& source, T& value);

// The decoding rule of T's kind; its parts go through decode_value again.
template <class Source, class T>
void decode_by_kind(Source& source, T& value);

// A count of items that must each take at least `item_size` bytes; a count the
// remaining bytes cannot hold is an unexpected end, found before any allocation.
inline std::size_t read_count(Reader& reader, std::size_t item_size) {
  const std::uint64_t count = reader.read_varint<64>();
  if (count > reader.remaining() / item_size) {
    reader.fail(CodecFailure::UnexpectedEnd);
    return 0;
  }
  return static_cast<std::size_t>(count);
}

inline void decode_text(Reader& reader, std::string& text) {
  const std::size_t length = read_count(reader, 1);
  const std::uint8_t* bytes = reader.take(length);
  if (!reader.ok()) return;
  if (!is_valid_utf8({bytes, length})) {
    reader.fail(CodecFailure::BadText);
    return;
  }
  // A text of the length already held is overwritten in place, the common case
  // when the same message is decoded again every tick.
  if (text.size() != length) text.resize(length);
  if (length > 0) std::memcpy(text.data(), bytes, length);
}

// Decodes `items` of a bounded type: without per-field checks while the bytes
// left hold the largest form of the rest, with them near the end.
template <class Item>
void decode_bounded_items(Reader& reader, std::span<Item> items) {
  constexpr std::size_t largest = max_wire_size<Item>();
  std::size_t index = 0;
  const std::size_t unchecked = std::min(items.size(), reader.remaining() / largest);
  if (unchecked > 0) {
    RawReader raw(reader.cursor());
    for (; index < unchecked; ++index) decode_value(raw, items[index]);
    if (const auto failure = raw.failure()) {
      reader.fail(*failure);
      return;
    }
    reader.advance_to(raw.cursor());
  }
  for (; index < items.size() && reader.ok(); ++index) {
    decode_by_kind(reader, items[index]);
  }
}

// Out of line, so that building and destroying items does not crowd the
// inlined decoders out of the loops that call it.
template <class Item>
[[gnu::noinline]] void resize_list(std::vector<Item>& items, std::size_t size) {
  items.resize(size);
}

// The memory of one entry of a std::map: the tree node's links and colour
// around the key and value.
template <class T>
constexpr std::size_t map_node_size() {
  return sizeof(typename T::value_type) + 4 * sizeof(void*);
}

// Decodes the fields of a record from First on, each bounded run at once.
template <class T, std::size_t First>
void decode_fields(Reader& reader, T& value) {
  if constexpr (First < field_count<T>()) {
    constexpr std::size_t end = bounded_run_end<T, First>();
    if constexpr (end == First) {
      decode_value(reader, value.*std::get<First>(Record<T>::fields));
    } else if (reader.remaining() >= run_max_size<T, First, end>()) {
      RawReader raw(reader.cursor());
      for_fields<First, end>(value, [&](auto& field) { decode_value(raw, field); });
      if (const auto failure = raw.failure()) {
        reader.fail(*failure);
        return;
      }
      reader.advance_to(raw.cursor());
    } else {
      for_fields<First, end>(value, [&](auto& field) { decode_value(reader, field); });
    }
    decode_fields<T, end == First ? First + 1 : end>(reader, value);
  }
}

template <class Variant, std::size_t Index, class Source>
void decode_alternative(Source& source, Variant& value) {
  // Decoding into the alternative already held keeps its buffers. A fresh one
  // is moved in rather than default-built in place: nested structs with member
  // defaults are not default-constructible as far as their own variant knows.
  if (value.index() != Index) value.template emplace<Index>(std::variant_alternative_t<Index, Variant>{});
  decode_value(source, *std::get_if<Index>(&value));
}

template <class Source, class T>
void decode_value(Source& source, T& value) {
  if constexpr (std::same_as<Source, Reader> && Bounded<T> && max_wire_size<T>() > 1) {
    decode_bounded_items<T>(source, std::span(&value, 1));
  } else {
    decode_by_kind(source, value);
  }
}

template <class Source, class T>
void decode_by_kind(Source& source, T& value) {
  if constexpr (std::same_as<T, bool>) {
    const std::uint8_t byte = source.read_byte();
    if (byte > 1) source.fail(CodecFailure::BadBool);
    value = byte == 1;
  } else if constexpr (detail::OneByteInteger<T>) {
    value = static_cast<T>(source.read_byte());
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    value = static_cast<std::uint16_t>(source.template read_varint<16>());
  } else if constexpr (std::same_as<T, std::uint32_t>) {
    value = static_cast<std::uint32_t>(source.template read_varint<32>());
  } else if constexpr (std::same_as<T, std::uint64_t>) {
    value = source.template read_varint<64>();
  } else if constexpr (std::same_as<T, std::int32_t>) {
    const auto bits = static_cast<std::uint32_t>(source.template read_varint<32>());
    value = static_cast<std::int32_t>((bits >> 1) ^ (~(bits & 1) + 1));
  } else if constexpr (std::same_as<T, std::int64_t>) {
    const std::uint64_t bits = source.template read_varint<64>();
    value = static_cast<std::int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
  } else if constexpr (std::same_as<T, float>) {
    value = source.read_f32();
  } else if constexpr (std::same_as<T, double>) {
    value = source.read_f64();
  } else if constexpr (std::same_as<T, std::string>) {
    decode_text(source, value);
  } else if constexpr (detail::is_instance_of<T, std::vector>) {
    using Item = typename T::value_type;
    static_assert(min_wire_size<Item>() > 0);
    const std::size_t count = read_count(source, min_wire_size<Item>());
    if (!source.ok() || !source.charge_memory(count * sizeof(Item))) return;
    // The list grows as its items are decoded, never sized from the count: a
    // count is only a claim until its items have been read. The items a reused
    // list already holds are decoded in place, so a warm message does not allocate.
    if (value.size() > count) resize_list(value, count);
    if constexpr (Bounded<Item>) {
      // Bounded items are read in batches, each as large as what is held so far.
      constexpr std::size_t first_batch = 64;
      for (std::size_t done = 0; done < count && source.ok(); done = value.size()) {
        if (done == value.size()) resize_list(value, std::min(count, std::max(2 * done, first_batch)));
        decode_bounded_items<Item>(source, std::span(value).subspan(done));
      }
    } else {
      Item* items = value.data();
      std::size_t held = value.size();
      for (std::size_t index = 0; index < count; ++index) {
        if (index == held) [[unlikely]] {
          resize_list(value, index + 1);  // grows geometrically
          items = value.data();
          held = value.size();
        }
        decode_value(source, items[index]);
        if (!source.ok()) return;
      }
    }
  } else if constexpr (detail::Map<T>) {
    using Key = typename T::key_type;
    using Item = typename T::mapped_type;
    const std::size_t count = read_count(source, min_wire_size<Key>() + min_wire_size<Item>());
    if (!source.ok() || !source.charge_memory(count * map_node_size<T>())) return;
    value.clear();
    for (std::size_t index = 0; index < count && source.ok(); ++index) {
      Key key{};
      Item item{};
      decode_value(source, key);
      decode_value(source, item);
      // Entries arrive in key order; a repeated key keeps its last value.
      if (source.ok()) value.insert_or_assign(std::move(key), std::move(item));
    }
  } else if constexpr (detail::is_instance_of<T, std::optional>) {
    const std::uint8_t tag = source.read_byte();
    if (tag == 0) {
      value.reset();
    } else if (tag == 1) {
      if (!value) value.emplace();
      decode_value(source, *value);
    } else {
      source.fail(CodecFailure::BadOption);
    }
  } else if constexpr (detail::is_std_array<T>) {
    for (auto& item : value) decode_value(source, item);
  } else if constexpr (detail::is_instance_of<T, std::pair> || detail::is_instance_of<T, std::tuple>) {
    std::apply([&](auto&... item) { (decode_value(source, item), ...); }, value);
  } else if constexpr (detail::is_instance_of<T, std::variant>) {
    const std::uint64_t index = source.template read_varint<32>();
    if (!source.ok()) return;
    if (index >= std::variant_size_v<T>) {
      source.fail(CodecFailure::InvalidValue);
      return;
    }
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((index == I ? (decode_alternative<T, I>(source, value), true) : false) || ...);
    }
    (std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (detail::Enum<T>) {
    const std::uint64_t index = source.template read_varint<32>();
    if (!source.ok()) return;
    if (index >= enum_count<T>()) {
      source.fail(CodecFailure::InvalidValue);
      return;
    }
    value = static_cast<T>(index);
  } else if constexpr (WireRecord<T>) {
    if constexpr (is_float_run<T>()) {
      if (const std::uint8_t* bytes = source.take(sizeof value)) std::memcpy(&value, bytes, sizeof value);
      return;
    }
    if constexpr (std::same_as<Source, Reader>) {
      decode_fields<T, 0>(source, value);
    } else {
      std::apply([&](auto... member) { (decode_value(source, value.*member), ...); }, Record<T>::fields);
    }
  } else {
    static_assert(sizeof(T) == 0, "type has no wire form: add a Record<T> field table");
  }
}

}  // namespace vexa_net::wire
