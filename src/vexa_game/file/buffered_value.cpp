/*
 * Copies one JSON value at a time from the reader into the flat tree and runs stage 1 of tagged
 * records. buffer_any dispatches on the next byte and appends one node per value in pre-order.
 * Containers go through buffer_array and buffer_object: each adds its own node first, counts each
 * child once that child has been buffered, and closes itself so its span covers the whole subtree.
 * buffer_tagged clears the tree, buffers the outer object or array, and resolves the variant from
 * the "type" member or the first element. describe_buffered gives the words used by stage 2's
 * invalid-type messages.
 */
#include "vexa_game/file/buffered_value.hpp"

#include "vexa_game/file/json_collections.hpp"
#include "vexa_game/file/json_text.hpp"
#include "vexa_game/file/value_readers.hpp"

namespace vexa_game::file {

// The node records the buffer length before the append as its offset. For example, with 5 bytes
// already buffered, a key "hp" gets offset 5 and length 2. Appending copies the text, which
// matters because `text` may point into the reader's key scratch, and the next string read
// overwrites that scratch.
BufferedValue::Index BufferedValue::add_text(BufferedNode::Kind kind, std::string_view text) {
  const Index index = push({kind, false, static_cast<std::uint32_t>(text.size()), texts_.size()});
  texts_.append(text);
  return index;
}

namespace {

// enter_nesting fails at the recursion limit before anything is consumed, so that path returns
// without leave_nesting. Every later failure leaves the level through close_list_after_failure.
bool buffer_array(JsonReader& reader, BufferedValue& value) {
  if (!reader.enter_nesting()) return false;
  reader.advance();
  // The array node is added before its elements to keep pre-order. Its span stays at 1 until
  // close_container sets it.
  const BufferedValue::Index array = value.add(BufferedNode::Kind::array);
  bool first = true;
  while (true) {
    // `first` lets the first element through without a comma. An empty "[]" reports end at once
    // and leaves a container with count 0 and span 1.
    const Next next = next_element(reader, first);
    if (next == Next::failed) return close_list_after_failure(reader);
    if (next == Next::end) break;
    if (!buffer_any(reader, value)) return close_list_after_failure(reader);
    // Counted only after the element was buffered whole, so count is the number of direct
    // elements, not of nodes.
    value.count_child(array);
  }
  // The span is every node added since the array's own. An array at index 4 holding two scalars
  // leaves size 7, so the span is 3, and skip(4) lands on 7.
  value.close_container(array);
  return close_level(reader);
}

// Mirrors buffer_array. Each member becomes a key node followed by its value's subtree, which is
// why an object's children alternate key and value.
bool buffer_object(JsonReader& reader, BufferedValue& value) {
  if (!reader.enter_nesting()) return false;
  reader.advance();
  const BufferedValue::Index object = value.add(BufferedNode::Kind::object);
  bool first = true;
  std::string_view key;
  while (true) {
    const Next next = next_key(reader, first, key);
    if (next == Next::failed) return close_object_after_failure(reader);
    if (next == Next::end) break;
    // Added before reading the colon so the key text is copied out of the key scratch before any
    // later string read can overwrite it.
    value.add_text(BufferedNode::Kind::key, key);
    if (!reader.read_colon()) return close_object_after_failure(reader);
    if (!buffer_any(reader, value)) return close_object_after_failure(reader);
    // count is the number of members (key and value pairs), not the number of child nodes.
    value.count_child(object);
  }
  value.close_container(object);
  return close_level(reader);
}

}  // namespace

// Returns false at once when value_is_due refuses. Otherwise the byte at the cursor picks the kind
// of value to read.
bool buffer_any(JsonReader& reader, BufferedValue& value) {
  if (!value_is_due(reader)) return false;
  const int c = reader.peek();
  switch (c) {
    case 'n':
      reader.advance();
      // The first letter is already consumed, so only the rest of the literal is compared. A
      // mismatch fails without adding a node.
      if (!reader.read_literal_rest("ull")) return false;
      value.add(BufferedNode::Kind::null);
      return true;
    case 't':
    case 'f': {
      reader.advance();
      if (!reader.read_literal_rest(c == 't' ? "rue" : "alse")) return false;
      value.add_boolean(c == 't');
      return true;
    }
    case '"': {
      std::string_view text;
      // read_string expects the cursor on the opening quote. Escaped text may land in the key
      // scratch, and add_text copies it from there.
      if (!reader.read_string(text, reader.key_scratch())) return false;
      value.add_text(BufferedNode::Kind::string, text);
      return true;
    }
    case '[':
      return buffer_array(reader, value);
    case '{':
      return buffer_object(reader, value);
    default:
      break;
  }
  // Any other byte that cannot start a number fails, with the position counting the offending
  // byte.
  if (c != '-' && (c < '0' || c > '9')) return reader.fail_at_peek("expected value");
  JsonNumber number;
  // read_number decides the kind. Integers stay integers, and only fractions, exponents, -0 and
  // out-of-range values become floating.
  if (!reader.read_number(number)) return false;
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_integer:
      value.add_unsigned(number.unsigned_value);
      break;
    case JsonNumber::Kind::signed_integer:
      value.add_signed(number.signed_value);
      break;
    case JsonNumber::Kind::floating:
      value.add_float(number.float_value);
      break;
  }
  return true;
}

// Keys are described like strings. Containers are named by their kind only, matching the words
// fail_invalid_type uses when it reads from the text.
std::string describe_buffered(const BufferedValue& value, BufferedValue::Index index) {
  const BufferedNode& node = value.node(index);
  switch (node.kind) {
    case BufferedNode::Kind::null:
      return "null";
    case BufferedNode::Kind::boolean:
      return describe_boolean(node.boolean);
    case BufferedNode::Kind::unsigned_integer:
      return describe_unsigned(node.unsigned_value);
    case BufferedNode::Kind::signed_integer:
      return describe_signed(node.signed_value);
    case BufferedNode::Kind::floating:
      return describe_float(node.float_value);
    case BufferedNode::Kind::string:
    case BufferedNode::Kind::key:
      return describe_string(value.text(index));
    case BufferedNode::Kind::array:
      return "sequence";
    case BufferedNode::Kind::object:
      return "map";
  }
  return {};
}

namespace {

// The tag of a tagged record is a string naming a variant.
bool read_text_tag(JsonReader& reader, std::span<const std::string_view> names, std::size_t& tag) {
  // The tag must be a JSON string. For any other value, fail_invalid_type consumes and describes
  // what was found.
  if (!value_is_due(reader)) return false;
  if (reader.peek() != '"') return reader.fail_invalid_type("variant identifier");
  std::string_view name;
  // The comparison below is made on the unescaped name, so an escaped spelling of a variant name
  // still matches.
  if (!reader.read_string(name, reader.key_scratch())) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      tag = i;
      return true;
    }
  }
  // Failing at read places the failure just after the closing quote of the unknown name.
  return reader.fail_at_read(unknown_variant_message(name, names));
}

constexpr std::string_view tag_key = "type";

}  // namespace

// clear() keeps the blocks and the text buffer, so the container added next is always node 0.
bool buffer_tagged(JsonReader& reader, const TaggedText& tagged, BufferedValue& value, std::size_t& tag,
                   BufferedValue::Index& container, BufferedValue::Index& tag_member) {
  value.clear();
  if (!value_is_due(reader)) return false;
  const int c = reader.peek();
  if (c == '{') {
    if (!reader.enter_nesting()) return false;
    reader.advance();
    container = value.add(BufferedNode::Kind::object);
    bool has_tag = false;
    bool first = true;
    std::string_view key;
    while (true) {
      const Next next = next_key(reader, first, key);
      if (next == Next::failed) return close_object_after_failure(reader);
      if (next == Next::end) break;
      // Key comparison is exact. A key "Type" is buffered as an ordinary member.
      if (key == tag_key) {
        if (has_tag) {
          // A duplicate tag is failed unplaced, then close_object_after_failure places it where
          // the object stops.
          reader.fail_unplaced(duplicate_field_message(tag_key));
          return close_object_after_failure(reader);
        }
        has_tag = true;
        // The tag stays in the tree as a member so that positions are
        // kept; stage 2 passes over it.
        tag_member = value.add_text(BufferedNode::Kind::key, key);
        // The null placeholder stands in for the tag's value, so the member is still a key and
        // value pair. Spans and the alternation that stage 2 relies on hold.
        value.add(BufferedNode::Kind::null);
        if (!reader.read_colon()) return close_object_after_failure(reader);
        // tag_key is a constant, so a plain view is enough for the path segment.
        reader.push_key(tag_key);
        const bool ok = read_text_tag(reader, tagged.names, tag);
        reader.pop_segment();
        if (!ok) return close_object_after_failure(reader);
      } else {
        value.add_text(BufferedNode::Kind::key, key);
        if (!reader.read_colon()) return close_object_after_failure(reader);
        // The key is copied into the segment from its tree copy. A view into texts_ could dangle
        // once further text makes the buffer reallocate.
        reader.push_key_copy(value.text(value.size() - 1));
        const bool ok = buffer_any(reader, value);
        reader.pop_segment();
        if (!ok) return close_object_after_failure(reader);
      }
      value.count_child(container);
    }
    // A missing tag is only known once the closing brace is reached, so the failure is placed past
    // that brace.
    if (!has_tag) {
      reader.fail_unplaced("missing field `type`");
      return close_object_after_failure(reader);
    }
    value.close_container(container);
    return close_level(reader);
  }
  if (c == '[') {
    if (!reader.enter_nesting()) return false;
    reader.advance();
    container = value.add(BufferedNode::Kind::array);
    bool first = true;
    // In the array form the first element must be the tag. An empty array therefore fails as a
    // missing tag.
    Next next = next_element(reader, first);
    if (next == Next::failed) return close_list_after_failure(reader);
    if (next == Next::end) {
      reader.fail_unplaced("missing field `type`");
      return close_list_after_failure(reader);
    }
    reader.push_index(0);
    const bool tag_ok = read_text_tag(reader, tagged.names, tag);
    reader.pop_segment();
    if (!tag_ok) return close_list_after_failure(reader);
    // The null node keeps the tag's slot, so element i of the text is child i of the container and
    // tag_member lets stage 2 step over it.
    tag_member = value.add(BufferedNode::Kind::null);
    value.count_child(container);
    while (true) {
      next = next_element(reader, first);
      if (next == Next::failed) return close_list_after_failure(reader);
      if (next == Next::end) break;
      // The path index is the number of children so far, tag included. The element right after the
      // tag is reported as [1].
      reader.push_index(value.node(container).count);
      const bool ok = buffer_any(reader, value);
      reader.pop_segment();
      if (!ok) return close_list_after_failure(reader);
      value.count_child(container);
    }
    value.close_container(container);
    return close_level(reader);
  }
  // Neither an object nor an array: fail_invalid_type consumes a scalar to name it in the message.
  return reader.fail_invalid_type(tagged.expectation);
}

}  // namespace vexa_game::file
