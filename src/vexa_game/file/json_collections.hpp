#pragma once

// Stepping through JSON arrays and objects: what may stand between elements and
// members, and how a level tries to close itself after a failure inside it so
// that a failure raised there gets the position the level stops at.

#include <cstddef>
#include <string_view>

#include "vexa_game/file/json_reader.hpp"

namespace vexa_game::file {

enum class Next { item, end, failed };

// Between array elements. At `item` the cursor stands at the element; at `end`
// at the closing bracket (not consumed). Failures belong to the array's path.
Next next_element(JsonReader& reader, bool& first);

// Between object members. At `item` the key string has been read into `key`
// (which may point into the reader's key scratch); at `end` the cursor stands at
// the closing brace. Failures belong to the object's path followed by "?".
Next next_key(JsonReader& reader, bool& first, std::string_view& key);

// A list that outgrows this many elements is measured once and reserved whole:
// growing by doubling would hold up to three times its elements while copying.
inline constexpr std::size_t lists_measured_from = 16;

// How many elements of `element_size` bytes to reserve for the rest of the list
// whose element starts at the cursor: one for each element from there to the
// closing bracket, but never more memory than 16 bytes for each byte of that
// text, so that a list whose elements fail further on costs no more than that.
std::size_t elements_to_reserve(const JsonReader& reader, std::size_t element_size);

// After all elements a fixed-size array or array-form record holds: consumes the
// closing bracket, or fails with "trailing comma" / "trailing characters".
bool finish_list(JsonReader& reader);

// After a failure inside an array: steps past a closing bracket, or past a comma
// and the blanks after it, then places an unplaced failure there. Leaves the
// nesting level and returns false.
bool close_list_after_failure(JsonReader& reader);

// After a failure inside an object: steps past a closing brace, then places an
// unplaced failure there. Leaves the nesting level and returns false.
bool close_object_after_failure(JsonReader& reader);

// Consumes the closing bracket or brace the caller has seen and leaves the level.
inline bool close_level(JsonReader& reader) {
  reader.advance();
  reader.leave_nesting();
  return true;
}

}  // namespace vexa_game::file
