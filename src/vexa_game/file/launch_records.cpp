/*
 * Reads a launch zone's start rule from a behaviour's buffered value. The value is either an
 * object whose "type" member names the variant, or an array whose first element holds the tag.
 * read_start_tag turns that tag into an index from 0 to 2. The switch then hands the whole
 * container and the tag's member to read_buffered_fields for the chosen variant type. Every
 * failure returns false with a message in `error`, and out is written only once a variant has been
 * read in full.
 */
#include "vexa_game/file/launch_records.hpp"

namespace vexa_game::file {

namespace {

constexpr std::string_view tag_key = "type";

// The tag of a start rule comes from a buffered value, so a variant index is
// accepted besides a name.
bool read_start_tag(const BufferedValue& value, BufferedIndex index, std::size_t& tag, std::string& error) {
  const BufferedNode& node = value.node(index);
  if (node.kind == BufferedNode::Kind::string) {
    const std::string_view name = value.text(index);
    // A name is matched against start_type_names, and its position there becomes the tag, so the
    // order of that array fixes tags 0, 1 and 2.
    for (std::size_t i = 0; i < start_type_names.size(); ++i) {
      if (start_type_names[i] == name) {
        tag = i;
        return true;
      }
    }
    error = unknown_variant_message(name, start_type_names);
    return false;
  }
  if (node.kind == BufferedNode::Kind::unsigned_integer) {
    // An unsigned integer is taken as the tag itself only when it is below the number of names, 3.
    // Signed and floating numbers fall through to the invalid-type message.
    if (node.unsigned_value < start_type_names.size()) {
      tag = static_cast<std::size_t>(node.unsigned_value);
      return true;
    }
    error = invalid_value_message(describe_unsigned(node.unsigned_value), "variant index 0 <= i < 3");
    return false;
  }
  error = invalid_type_message(describe_buffered(value, index), "variant identifier");
  return false;
}

template <class Variant>
bool read_start_variant(const BufferedValue& value, BufferedIndex container, BufferedIndex tag_member, StartDef& out,
                        std::string& error) {
  Variant variant;
  // out.value is replaced only after the fields were read, so a failure leaves out unchanged.
  if (!read_buffered_fields(value, container, tag_member, variant, error)) return false;
  out.value = std::move(variant);
  return true;
}

}  // namespace

bool read_buffered(const BufferedValue& value, BufferedIndex index, StartDef& out, std::string& error) {
  const BufferedNode& node = value.node(index);
  std::size_t tag = 0;
  BufferedIndex tag_member = no_skip;
  if (node.kind == BufferedNode::Kind::object) {
    BufferedIndex key = BufferedValue::first_child(index);
    // Each member is a key node followed by its value: the tag is read from key + 1, and skip(key
    // + 1) steps past the whole value to the next key.
    for (std::uint32_t member = 0; member < node.count; ++member) {
      if (value.text(key) == tag_key) {
        // A second "type" key fails before its value is read, even when both keys name the same
        // variant.
        if (tag_member != no_skip) {
          error = duplicate_field_message(tag_key);
          return false;
        }
        if (!read_start_tag(value, key + 1, tag, error)) return false;
        tag_member = key;
      }
      key = value.skip(key + 1);
    }
  } else if (node.kind == BufferedNode::Kind::array) {
    // An empty array leaves tag_member unset and ends in the missing-field message below.
    if (node.count > 0) {
      tag_member = BufferedValue::first_child(index);
      if (!read_start_tag(value, tag_member, tag, error)) return false;
    }
  } else {
    error = invalid_type_message(describe_buffered(value, index), "internally tagged enum StartDef");
    return false;
  }
  if (tag_member == no_skip) {
    error = missing_field_message(tag_key);
    return false;
  }
  // read_start_tag yields only tags below 3, so default is reached only for 2, the button variant.
  switch (tag) {
    case 0:
      return read_start_variant<StartDef::After>(value, index, tag_member, out, error);
    case 1:
      return read_start_variant<StartDef::Every>(value, index, tag_member, out, error);
    default:
      return read_start_variant<StartDef::Button>(value, index, tag_member, out, error);
  }
}

}  // namespace vexa_game::file
