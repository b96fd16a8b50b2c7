#pragma once

// Readers of the declared value types of the game file (integers, floats,
// booleans, texts, optional values, lists, fixed arrays, maps) straight from the
// JSON text. Records and enumerations are read by record_layer.hpp. Every reader
// is found by argument-dependent lookup on JsonReader, so the templates below
// reach the readers of records declared in later headers.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vexa_game/file/json_collections.hpp"
#include "vexa_game/file/json_reader.hpp"
#include "vexa_game/file/json_text.hpp"

namespace vexa_game::file {

// Maps of the game file are ordered by the byte order of their keys.
template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

using Vec3 = std::array<float, 3>;
using Point2 = std::array<float, 2>;

bool read_value(JsonReader& reader, std::uint32_t& out);
bool read_value(JsonReader& reader, std::int32_t& out);
bool read_value(JsonReader& reader, float& out);
bool read_value(JsonReader& reader, bool& out);
bool read_value(JsonReader& reader, std::string& out);

// A double as the nearest 32-bit float; magnitudes beyond the float range become
// infinities instead of overflowing the conversion.
float narrow_to_float(double value);

// Skips blanks and fails with "EOF while parsing a value" at the end of the text.
inline bool value_is_due(JsonReader& reader) {
  if (reader.skip_blanks() != JsonReader::end_of_text) return true;
  return reader.fail_at_peek("EOF while parsing a value");
}

template <class T>
bool read_value(JsonReader& reader, std::optional<T>& out) {
  if (reader.skip_blanks() == 'n') {
    reader.advance();
    if (!reader.read_literal_rest("ull")) return false;
    out.reset();
    return true;
  }
  out.emplace();
  return read_value(reader, *out);
}

template <class T>
bool read_value(JsonReader& reader, std::vector<T>& out) {
  if (!value_is_due(reader)) return false;
  if (reader.peek() != '[') return reader.fail_invalid_type("a sequence");
  if (!reader.enter_nesting()) return false;
  reader.advance();
  out.clear();
  bool first = true;
  bool measured = false;
  while (true) {
    const Next next = next_element(reader, first);
    if (next == Next::failed) return close_list_after_failure(reader);
    if (next == Next::end) return close_level(reader);
    // A long list is reserved once for the rest of its text instead of
    // doubling; the element is made where it is stored, as it is read.
    if (!measured && out.size() == out.capacity() && out.size() >= lists_measured_from) {
      measured = true;
      out.reserve(out.size() + elements_to_reserve(reader, sizeof(T)));
    }
    reader.push_index(out.size());
    const bool ok = read_value(reader, out.emplace_back());
    reader.pop_segment();
    if (!ok) return close_list_after_failure(reader);
  }
}

template <class T, std::size_t N>
bool read_value(JsonReader& reader, std::array<T, N>& out) {
  const auto expected = [] { return "an array of length " + std::to_string(N); };
  if (!value_is_due(reader)) return false;
  if (reader.peek() != '[') return reader.fail_invalid_type(expected());
  if (!reader.enter_nesting()) return false;
  reader.advance();
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    const Next next = next_element(reader, first);
    if (next == Next::failed) return close_list_after_failure(reader);
    if (next == Next::end) {
      reader.fail_unplaced(invalid_length_message(i, expected()));
      return close_list_after_failure(reader);
    }
    reader.push_index(i);
    const bool ok = read_value(reader, out[i]);
    reader.pop_segment();
    if (!ok) return close_list_after_failure(reader);
  }
  return finish_list(reader);
}

template <class T>
bool read_value(JsonReader& reader, NameMap<T>& out) {
  if (!value_is_due(reader)) return false;
  if (reader.peek() != '{') return reader.fail_invalid_type("a map");
  if (!reader.enter_nesting()) return false;
  reader.advance();
  out.clear();
  bool first = true;
  std::string_view key;
  while (true) {
    const Next next = next_key(reader, first, key);
    if (next == Next::failed) return close_object_after_failure(reader);
    if (next == Next::end) return close_level(reader);
    // The entry is made where it is stored, as it is read, like a list's
    // element. A key given twice keeps its later value.
    auto [slot, inserted] = out.try_emplace(std::string(key));
    if (!inserted) slot->second = T{};
    if (!reader.read_colon()) return close_object_after_failure(reader);
    reader.push_key(slot->first);
    const bool ok = read_value(reader, slot->second);
    reader.pop_segment();
    if (!ok) return close_object_after_failure(reader);
  }
}

}  // namespace vexa_game::file
