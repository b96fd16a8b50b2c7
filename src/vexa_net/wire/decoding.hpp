#pragma once
// Decoding of any wire value through its kind, the mirror of encoding.hpp.
// Decoding writes into an existing value and reuses its strings and vectors, so
// that a message decoded into the same object every tick stops allocating.
//
// A bounded record is read without a bounds check per field when the bytes left
// hold its largest form; the checked path handles the rest, so both give the
// same values and the same failures. Lists grow as their items are decoded and
// every count is first charged against the memory the message may take
// (reader.hpp), so hostile counts cost no more than the message allows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexa_core/text/utf8.hpp"
#include "vexa_net/wire/reader.hpp"
#include "vexa_net/wire/sizing.hpp"

namespace vexa_net::wire {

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
  if (!vexa_core::text::is_valid_utf8({reinterpret_cast<const char*>(bytes), length})) {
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
