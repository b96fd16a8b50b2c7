#pragma once
// Encoding of any wire value through its kind: integers as varints (zig-zag
// for signed ones), floats little-endian, texts and lists after their length,
// records through their field tables (record.hpp), enumerations and variants
// by their index. A record of bounded size, or a run of bounded fields inside a
// larger record, is written into room claimed once for its largest form; a
// record made only of floats is copied whole.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "vexa_core/text/utf8.hpp"
#include "vexa_net/wire/sizing.hpp"
#include "vexa_net/wire/writer.hpp"

namespace vexa_net::wire {

// Sink is Writer, or RawWriter inside the claimed room of a bounded value.
template <class Sink, class T>
void encode_value(Sink& sink, const T& value);

inline void encode_text(Writer& writer, const std::string& text) {
  // The other side refuses a text that is not UTF-8, so it must not be sent.
  if (!vexa_core::text::is_valid_utf8(text)) writer.fail(CodecFailure::NotEncodable);
  writer.put_varint(text.size());
  writer.put_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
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

}  // namespace vexa_net::wire
