/*
 * Converts nodes of a buffered JSON value into typed members, one overload per target type, each
 * returning false with a message in `error` instead of throwing. Numeric targets accept the
 * buffered numeric kinds they can hold, and an integer out of range names its value and the target
 * type. Vec3 walks its elements with first_child and skip, and read_buffered_choice takes a name
 * either as a bare string or as an object with a single key.
 */
#include "vexa_game/file/buffered_readers.hpp"

#include <limits>

#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::file {

namespace {

// Sets a type-mismatch message that describes the node actually found and always returns false, so
// callers can return its result directly.
bool refuse(const BufferedValue& value, BufferedIndex index, std::string_view expected, std::string& error) {
  error = invalid_type_message(describe_buffered(value, index), expected);
  return false;
}

}  // namespace

bool read_buffered(const BufferedValue& value, BufferedIndex index, float& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  switch (node.kind) {
    case BufferedNode::Kind::unsigned_integer:
      // Any integer kind is accepted as a float; integers beyond 2^24 in magnitude round to the
      // nearest float.
      out = static_cast<float>(node.unsigned_value);
      return true;
    case BufferedNode::Kind::signed_integer:
      out = static_cast<float>(node.signed_value);
      return true;
    case BufferedNode::Kind::floating:
      out = narrow_to_float(node.float_value);
      return true;
    default:
      return refuse(value, index, "f32", error);
  }
}

bool read_buffered(const BufferedValue& value, BufferedIndex index, std::uint32_t& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  if (node.kind == BufferedNode::Kind::unsigned_integer) {
    // Values above 4294967295 fail with an invalid-value message naming the number and "u32", not
    // a type error.
    if (node.unsigned_value <= std::numeric_limits<std::uint32_t>::max()) {
      out = static_cast<std::uint32_t>(node.unsigned_value);
      return true;
    }
    error = invalid_value_message(describe_unsigned(node.unsigned_value), "u32");
    return false;
  }
  // Any signed_integer node is refused as an invalid u32 value, not as a wrong type.
  if (node.kind == BufferedNode::Kind::signed_integer) {
    error = invalid_value_message(describe_signed(node.signed_value), "u32");
    return false;
  }
  return refuse(value, index, "u32", error);
}

bool read_buffered(const BufferedValue& value, BufferedIndex index, std::int32_t& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  if (node.kind == BufferedNode::Kind::unsigned_integer) {
    if (node.unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      out = static_cast<std::int32_t>(node.unsigned_value);
      return true;
    }
    error = invalid_value_message(describe_unsigned(node.unsigned_value), "i32");
    return false;
  }
  if (node.kind == BufferedNode::Kind::signed_integer) {
    if (node.signed_value >= std::numeric_limits<std::int32_t>::min()) {
      out = static_cast<std::int32_t>(node.signed_value);
      return true;
    }
    error = invalid_value_message(describe_signed(node.signed_value), "i32");
    return false;
  }
  return refuse(value, index, "i32", error);
}

bool read_buffered(const BufferedValue& value, BufferedIndex index, bool& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  // No coercion: a number or a string is refused even when it looks like true or false.
  if (node.kind != BufferedNode::Kind::boolean) return refuse(value, index, "a boolean", error);
  out = node.boolean;
  return true;
}

bool read_buffered(const BufferedValue& value, BufferedIndex index, std::string& out, std::string& error) {
  if (value.node(index).kind != BufferedNode::Kind::string) return refuse(value, index, "a string", error);
  // The buffered text is copied into `out`, so the result does not depend on the buffer
  // afterwards.
  out.assign(value.text(index));
  return true;
}

bool read_buffered(const BufferedValue& value, BufferedIndex index, Vec3& out, std::string& error) {
  static constexpr std::string_view expected = "an array of length 3";
  const BufferedNode& node = value.node(index);
  if (node.kind != BufferedNode::Kind::array) return refuse(value, index, expected, error);
  // Elements are reached by skip, which passes over a nested value whole, so a nested element
  // cannot shift the next index.
  BufferedIndex element = BufferedValue::first_child(index);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // A short array fails at its first missing element: [1, 2] reports length 2 against "an array
    // of length 3".
    if (i == node.count) {
      error = invalid_length_message(i, expected);
      return false;
    }
    if (!read_buffered(value, element, out[i], error)) return false;
    element = value.skip(element);
  }
  // The length is checked only after three elements read, so [1, 2, "x", 4] reports the string's
  // type first and [1, 2, 3, 4] reports length 4.
  if (node.count > 3) {
    error = invalid_length_message(node.count, elements_in_sequence(3));
    return false;
  }
  return true;
}

bool read_buffered_choice(const BufferedValue& value, BufferedIndex index, std::span<const std::string_view> names,
                          std::size_t& choice, std::string& error) {
  const BufferedNode& node = value.node(index);
  BufferedIndex name_node = index;
  // An object must hold exactly one key; its first child is that key, which carries the name.
  if (node.kind == BufferedNode::Kind::object) {
    if (node.count != 1) {
      error = invalid_value_message("map", "map with a single key");
      return false;
    }
    name_node = BufferedValue::first_child(index);
  } else if (node.kind != BufferedNode::Kind::string) {
    return refuse(value, index, "string or map", error);
  }
  const std::string_view name = value.text(name_node);
  bool found = false;
  // The first equal name wins; names compare byte for byte and the loop stops at that match.
  for (std::size_t i = 0; i < names.size() && !found; ++i) {
    if (names[i] == name) {
      choice = i;
      found = true;
    }
  }
  if (!found) {
    error = unknown_variant_message(name, names);
    return false;
  }
  if (node.kind == BufferedNode::Kind::object) {
    // A member's value node directly follows its key node, so the content sits at name_node + 1.
    const BufferedIndex content = name_node + 1;
    const BufferedNode& inner = value.node(content);
    const bool empty_object = inner.kind == BufferedNode::Kind::object && inner.count == 0;
    // The key's value must be null or an empty object: {"name": 5} is refused as not a unit.
    if (inner.kind != BufferedNode::Kind::null && !empty_object) return refuse(value, content, "unit", error);
  }
  return true;
}

}  // namespace vexa_game::file
