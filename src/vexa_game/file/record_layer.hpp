#pragma once

// The declarative record layer of the game file reader. A record declares its
// keys once, in key order, with a required flag and the member each key fills;
// defaults are the record's own member initialisers. One routine reads every
// record in both JSON forms (object and array), with strict keys, duplicate and
// missing keys and the "struct X with N elements" texts. Plain enumerations
// declare their names in declared order and share one reader.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_game/file/json_collections.hpp"
#include "vexa_game/file/json_reader.hpp"
#include "vexa_game/file/json_text.hpp"
#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::file {

enum class Presence : std::uint8_t { defaulted, required };

template <class Record>
struct FieldEntry {
  std::string_view key;
  bool required = false;
  bool (*read)(JsonReader&, Record&) = nullptr;
};

template <class Pointer>
struct member_pointer_traits;
template <class Record, class Value>
struct member_pointer_traits<Value Record::*> {
  using record = Record;
  using value = Value;
};

template <auto Member>
bool read_member(JsonReader& reader, typename member_pointer_traits<decltype(Member)>::record& record) {
  return read_value(reader, record.*Member);
}

// One key of a record: `field<&PlayersDef::min>("min")`.
template <auto Member>
constexpr FieldEntry<typename member_pointer_traits<decltype(Member)>::record> field(
    std::string_view key, Presence presence = Presence::defaulted) {
  return {key, presence == Presence::required, &read_member<Member>};
}

template <auto Group, auto Member>
bool read_group_member(JsonReader& reader, typename member_pointer_traits<decltype(Group)>::record& record) {
  return read_value(reader, (record.*Group).edit().*Member);
}

// One key of a record's key group (key_group.hpp), which the key's reading
// makes: `group_field<&ObjectDef::look, &ObjectLook::shape>("shape")`.
template <auto Group, auto Member>
constexpr FieldEntry<typename member_pointer_traits<decltype(Group)>::record> group_field(
    std::string_view key, Presence presence = Presence::defaulted) {
  return {key, presence == Presence::required, &read_group_member<Group, Member>};
}

// Specialised by each record: `name` (as in "struct PlayersDef") and `fields`.
template <class Record>
struct RecordInfo;

template <class Record>
concept FileRecord = requires {
  RecordInfo<Record>::name;
  RecordInfo<Record>::fields;
};

// Specialised by each plain enumeration: `names`, in declared order, the index
// being the enumerator's value.
template <class Enum>
struct EnumInfo;

template <class Enum>
concept FileEnum = requires {
  EnumInfo<Enum>::names;
};

template <class Entry, std::size_t N>
std::vector<std::string_view> keys_of(const std::array<Entry, N>& fields) {
  std::vector<std::string_view> keys;
  keys.reserve(N);
  for (const Entry& entry : fields) keys.push_back(entry.key);
  return keys;
}

template <class Entry, std::size_t N>
std::size_t find_key(const std::array<Entry, N>& fields, std::string_view key) {
  // Most keys differ from a field's in length or first letter, tested before the full comparison.
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view field = fields[i].key;
    if (field.size() == key.size() && (key.empty() || field[0] == key[0]) && field == key) return i;
  }
  return N;
}

template <FileRecord Record>
bool read_record_object(JsonReader& reader, Record& out) {
  constexpr auto& fields = RecordInfo<Record>::fields;
  static_assert(fields.size() <= 64, "the seen-key mask holds 64 keys");
  if (!reader.enter_nesting()) return false;
  reader.advance();
  std::uint64_t seen = 0;
  bool first = true;
  std::string_view key;
  while (true) {
    const Next next = next_key(reader, first, key);
    if (next == Next::failed) return close_object_after_failure(reader);
    if (next == Next::end) break;
    const std::size_t index = find_key(fields, key);
    if (index == fields.size()) {
      reader.push_key_copy(key);
      reader.fail_unplaced(unknown_field_message(key, keys_of(fields)));
      reader.pop_segment();
      return close_object_after_failure(reader);
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((seen & bit) != 0) {
      reader.fail_unplaced(duplicate_field_message(fields[index].key));
      return close_object_after_failure(reader);
    }
    seen |= bit;
    if (!reader.read_colon()) return close_object_after_failure(reader);
    reader.push_key(fields[index].key);
    const bool ok = fields[index].read(reader, out);
    reader.pop_segment();
    if (!ok) return close_object_after_failure(reader);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
      reader.fail_unplaced(missing_field_message(fields[i].key));
      return close_object_after_failure(reader);
    }
  }
  return close_level(reader);
}

template <FileRecord Record>
bool read_record_array(JsonReader& reader, Record& out) {
  constexpr auto& fields = RecordInfo<Record>::fields;
  if (!reader.enter_nesting()) return false;
  reader.advance();
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Next next = next_element(reader, first);
    if (next == Next::failed) return close_list_after_failure(reader);
    if (next == Next::end) {
      // The number is the position of the first missing required key.
      for (std::size_t j = i; j < fields.size(); ++j) {
        if (fields[j].required) {
          reader.fail_unplaced(
              invalid_length_message(j, record_length_expectation("struct ", RecordInfo<Record>::name, fields.size())));
          return close_list_after_failure(reader);
        }
      }
      break;
    }
    reader.push_index(i);
    const bool ok = fields[i].read(reader, out);
    reader.pop_segment();
    if (!ok) return close_list_after_failure(reader);
  }
  return finish_list(reader);
}

// Every record reads through this: an object of its keys or an array of its
// values in key order; `out` holds the record's defaults on entry.
template <FileRecord Record>
bool read_value(JsonReader& reader, Record& out) {
  if (!value_is_due(reader)) return false;
  const int c = reader.peek();
  if (c == '{') return read_record_object(reader, out);
  if (c == '[') return read_record_array(reader, out);
  return reader.fail_invalid_type("struct " + std::string(RecordInfo<Record>::name));
}

// The enumeration rule: a string naming a value, or an object with that name as
// its only key and null as its value. Yields the name's index.
bool read_enum_index(JsonReader& reader, std::span<const std::string_view> names, std::size_t& index);

template <FileEnum Enum>
bool read_value(JsonReader& reader, Enum& out) {
  std::size_t index = 0;
  if (!read_enum_index(reader, EnumInfo<Enum>::names, index)) return false;
  out = static_cast<Enum>(index);
  return true;
}

template <FileEnum Enum>
constexpr std::string_view enum_name(Enum value) {
  return EnumInfo<Enum>::names[static_cast<std::size_t>(value)];
}

}  // namespace vexa_game::file
