#pragma once

// Stage 2 of a tagged record: readers of the declared value types from a buffered
// value (buffered_value.hpp). They report a failure as a bare message; the caller
// gives it the path of the tagged record and the position where the enclosing
// list stops. Records read this way declare their keys once, as the records of
// the text do (record_layer.hpp), and share one routine for both forms.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_game/file/buffered_value.hpp"
#include "vexa_game/file/json_text.hpp"
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

using BufferedIndex = BufferedValue::Index;

bool read_buffered(const BufferedValue& value, BufferedIndex index, float& out, std::string& error);
bool read_buffered(const BufferedValue& value, BufferedIndex index, std::uint32_t& out, std::string& error);
bool read_buffered(const BufferedValue& value, BufferedIndex index, std::int32_t& out, std::string& error);
bool read_buffered(const BufferedValue& value, BufferedIndex index, bool& out, std::string& error);
bool read_buffered(const BufferedValue& value, BufferedIndex index, std::string& out, std::string& error);
bool read_buffered(const BufferedValue& value, BufferedIndex index, Vec3& out, std::string& error);

// A choice of names without content: a string holding a name, or an object with
// exactly one key, a name, whose value is null or an empty object.
bool read_buffered_choice(const BufferedValue& value, BufferedIndex index, std::span<const std::string_view> names,
                          std::size_t& choice, std::string& error);

template <FileEnum Enum>
bool read_buffered(const BufferedValue& value, BufferedIndex index, Enum& out, std::string& error) {
  std::size_t choice = 0;
  if (!read_buffered_choice(value, index, EnumInfo<Enum>::names, choice, error)) return false;
  out = static_cast<Enum>(choice);
  return true;
}

template <class T>
bool read_buffered(const BufferedValue& value, BufferedIndex index, std::optional<T>& out, std::string& error) {
  if (value.node(index).kind == BufferedNode::Kind::null) {
    out.reset();
    return true;
  }
  out.emplace();
  return read_buffered(value, index, *out, error);
}

template <class T>
bool read_buffered(const BufferedValue& value, BufferedIndex index, std::vector<T>& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  if (node.kind != BufferedNode::Kind::array) {
    error = invalid_type_message(describe_buffered(value, index), "a sequence");
    return false;
  }
  out.clear();
  // The count is of elements the text really holds, already buffered.
  out.reserve(node.count);
  BufferedIndex element = BufferedValue::first_child(index);
  for (std::uint32_t i = 0; i < node.count; ++i) {
    if (!read_buffered(value, element, out.emplace_back(), error)) return false;
    element = value.skip(element);
  }
  return true;
}

template <class Record>
struct BufferedFieldEntry {
  std::string_view key;
  bool required = false;
  bool (*read)(const BufferedValue&, BufferedIndex, Record&, std::string&) = nullptr;
};

template <auto Member>
bool read_buffered_member(const BufferedValue& value, BufferedIndex index,
                          typename member_pointer_traits<decltype(Member)>::record& record, std::string& error) {
  return read_buffered(value, index, record.*Member, error);
}

template <auto Member>
constexpr BufferedFieldEntry<typename member_pointer_traits<decltype(Member)>::record> buffered_field(
    std::string_view key, Presence presence = Presence::defaulted) {
  return {key, presence == Presence::required, &read_buffered_member<Member>};
}

// Specialised by each record read from a buffered value: `prefix` ("struct " or
// "struct variant "), `name` ("SeatDef", "BehaviorDef::Door") and `fields`.
template <class Record>
struct BufferedRecordInfo;

template <class Record>
concept BufferedRecord = requires {
  BufferedRecordInfo<Record>::name;
  BufferedRecordInfo<Record>::fields;
};

// Reads a record from a buffered object or array. `skipped` is a member key or an
// element to pass over (the tag of a tagged record), or `no_skip`.
inline constexpr BufferedIndex no_skip = ~BufferedIndex{0};

template <BufferedRecord Record>
bool read_buffered_fields(const BufferedValue& value, BufferedIndex container, BufferedIndex skipped, Record& out,
                          std::string& error) {
  using Info = BufferedRecordInfo<Record>;
  constexpr auto& fields = Info::fields;
  const BufferedNode& node = value.node(container);
  if (node.kind == BufferedNode::Kind::object) {
    std::uint64_t seen = 0;
    BufferedIndex key = BufferedValue::first_child(container);
    for (std::uint32_t member = 0; member < node.count; ++member) {
      const BufferedIndex member_value = key + 1;
      const BufferedIndex next = value.skip(member_value);
      if (key != skipped) {
        const std::string_view name = value.text(key);
        const std::size_t index = find_key(fields, name);
        if (index == fields.size()) {
          error = unknown_field_message(name, keys_of(fields));
          return false;
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) {
          error = duplicate_field_message(fields[index].key);
          return false;
        }
        seen |= bit;
        if (!fields[index].read(value, member_value, out, error)) return false;
      }
      key = next;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && (seen & (std::uint64_t{1} << i)) == 0) {
        error = missing_field_message(fields[i].key);
        return false;
      }
    }
    return true;
  }
  if (node.kind == BufferedNode::Kind::array) {
    BufferedIndex element = BufferedValue::first_child(container);
    std::uint32_t available = node.count;
    if (skipped == element) {
      element = value.skip(element);
      --available;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < available) {
        if (!fields[i].read(value, element, out, error)) return false;
        element = value.skip(element);
      } else if (fields[i].required) {
        error = invalid_length_message(i, record_length_expectation(Info::prefix, Info::name, fields.size()));
        return false;
      }
    }
    if (available > fields.size()) {
      error = invalid_length_message(available, elements_in_sequence(fields.size()));
      return false;
    }
    return true;
  }
  error = invalid_type_message(describe_buffered(value, container), "struct " + std::string(Info::name));
  return false;
}

template <BufferedRecord Record>
bool read_buffered(const BufferedValue& value, BufferedIndex index, Record& out, std::string& error) {
  return read_buffered_fields(value, index, no_skip, out, error);
}

}  // namespace vexa_game::file
