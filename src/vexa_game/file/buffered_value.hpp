#pragma once

// The buffered value of a tagged record, one whose variant is chosen by a "type"
// key. The tag may stand anywhere among the keys, so such a record is read in two
// stages: the JSON value is first buffered whole into a flat tree (keeping the
// kind of every value, object members in document order, the tag set aside), and
// the chosen variant is then read from the tree (buffered_readers.hpp). The tree
// (buffered_tree.hpp) is reused by the reader from record to record.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_game/file/buffered_tree.hpp"
#include "vexa_game/file/json_reader.hpp"

namespace vexa_game::file {

// Takes any JSON value at the cursor into `value`. Failures keep the reader's
// current path: inside a buffered value the member of the tagged record is the
// deepest segment named.
bool buffer_any(JsonReader& reader, BufferedValue& value);

// "integer `5`", "sequence", ... for the invalid-type messages of stage 2.
std::string describe_buffered(const BufferedValue& value, BufferedValue::Index index);

// The tagged record of the JSON text, stage 1. The tag must be a string naming
// one of `names`. On success `tag` holds the name's index, `container` the buffered
// object or array, and `tag_member` the key node of the tag (objects) or the
// node of the tag element (arrays), which stage 2 passes over.
struct TaggedText {
  std::span<const std::string_view> names;
  std::string_view expectation;  // "internally tagged enum BehaviorDef"
};
bool buffer_tagged(JsonReader& reader, const TaggedText& tagged, BufferedValue& value, std::size_t& tag,
                   BufferedValue::Index& container, BufferedValue::Index& tag_member);

}  // namespace vexa_game::file
