/*
 * Steps through JSON arrays and objects for code that has already entered a nesting level and
 * consumed the opening bracket or brace. next_element and next_key judge what stands between items
 * and report item, end or failure. finish_list closes fixed-length lists. The pair of
 * close-after-failure functions move the cursor to where a broken level stops, so that an unplaced
 * failure gets that position, and they leave the nesting level. elements_to_reserve skims the raw
 * text ahead of the cursor to size a reservation before elements are read.
 */
#include "vexa_game/file/json_collections.hpp"

#include <algorithm>
#include <cstring>

namespace vexa_game::file {

namespace {

struct ListRest {
  std::size_t elements = 0;
  std::size_t bytes = 0;  // up to and with the closing bracket
};

// From the first byte of an element to the closing bracket of its list (or the
// end of the text): elements are separated by the commas outside any nested
// array, object or string. Skims without judging; reading judges later.
ListRest measure_list_rest(std::string_view text, std::size_t from) {
  // `elements` starts at 1 because the cursor already stands on an element. Only commas at depth 0
  // add more.
  std::size_t depth = 0;
  std::size_t elements = 1;
  for (std::size_t at = from; at < text.size(); ++at) {
    switch (text[at]) {
      case '"':
        // To the next quote that no odd run of backslashes escapes.
        while (true) {
          // Searches for the next quote after the current one. With none left, the rest of the
          // text counts as the list.
          const void* quote = std::memchr(text.data() + at + 1, '"', text.size() - at - 1);
          if (quote == nullptr) return {elements, text.size() - from};
          at = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
          std::size_t backslashes = 0;
          while (text[at - 1 - backslashes] == '\\') ++backslashes;
          // A quote preceded by an even run of backslashes closes the string. In `"a\\"` the two
          // backslashes escape each other, so the quote ends the string. The opening quote always
          // stops the backward count.
          if (backslashes % 2 == 0) break;
        }
        break;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        // A closer at depth 0 belongs to this list. The byte count includes it.
        if (depth == 0) return {elements, at + 1 - from};
        --depth;
        break;
      case ',':
        if (depth == 0) ++elements;
        break;
      default:
        break;
    }
  }
  // An unterminated list runs to the end of the text.
  return {elements, text.size() - from};
}

}  // namespace

// With 100 elements over 400 bytes, an element_size of 64 allows 16*400/64 = 100, and 100 is
// reserved. An element_size of 256 caps the reservation at 25.
std::size_t elements_to_reserve(const JsonReader& reader, std::size_t element_size) {
  constexpr std::size_t max_bytes_per_text_byte = 16;
  const ListRest rest = measure_list_rest(reader.text(), reader.offset());
  return std::min(rest.elements, max_bytes_per_text_byte * rest.bytes / element_size);
}

// skip_blanks returns the byte now at the cursor without consuming it.
Next next_element(JsonReader& reader, bool& first) {
  const int c = reader.skip_blanks();
  if (c == JsonReader::end_of_text) {
    reader.fail_at_peek("EOF while parsing a list");
    return Next::failed;
  }
  if (c == ']') return Next::end;
  // The first element needs no comma. An empty list was already handled by the `]` check.
  if (first) {
    first = false;
    return Next::item;
  }
  if (c != ',') {
    reader.fail_at_peek("expected `,` or `]`");
    return Next::failed;
  }
  reader.advance();
  const int after = reader.skip_blanks();
  // A comma must be followed by an element, so `[1,]` fails here with the cursor on the bracket.
  if (after == ']') {
    reader.fail_at_peek("trailing comma");
    return Next::failed;
  }
  if (after == JsonReader::end_of_text) {
    reader.fail_at_peek("EOF while parsing a value");
    return Next::failed;
  }
  return Next::item;
}

Next next_key(JsonReader& reader, bool& first, std::string_view& key) {
  // The "?" segment makes failures met while finding the key report the object's path followed by
  // "?". It is popped on every return.
  reader.push_unknown();
  const auto fail = [&](const char* message) {
    reader.fail_at_peek(message);
    reader.pop_segment();
    return Next::failed;
  };
  const int c = reader.skip_blanks();
  if (c == JsonReader::end_of_text) return fail("EOF while parsing an object");
  if (c == '}') {
    reader.pop_segment();
    return Next::end;
  }
  if (first) {
    first = false;
    // The first member has no comma, so anything but a quote is a failure.
    if (c != '"') return fail("key must be a string");
  } else if (c == ',') {
    reader.advance();
    const int after = reader.skip_blanks();
    if (after == '}') return fail("trailing comma");
    if (after == JsonReader::end_of_text) return fail("EOF while parsing a value");
    if (after != '"') return fail("key must be a string");
  } else {
    return fail("expected `,` or `}`");
  }
  // The failure path was already captured inside read_string, so popping the segment afterwards
  // does not change it.
  const bool ok = reader.read_string(key, reader.key_scratch());
  reader.pop_segment();
  return ok ? Next::item : Next::failed;
}

// Called when the list already holds all its elements. Any byte but `]` is a failure, and the
// level is left here because close_level is not reached.
bool finish_list(JsonReader& reader) {
  const int c = reader.skip_blanks();
  if (c == ']') return close_level(reader);
  reader.leave_nesting();
  if (c == JsonReader::end_of_text) return reader.fail_at_peek("EOF while parsing a list");
  if (c == ',') {
    reader.advance();
    // A comma followed by `]` is a trailing comma. Anything else after the last element counts as
    // trailing characters.
    if (reader.skip_blanks() == ']') return reader.fail_at_peek("trailing comma");
  }
  return reader.fail_at_peek("trailing characters");
}

bool close_list_after_failure(JsonReader& reader) {
  // Only an unplaced failure is moved. One already placed keeps its position, but the nesting
  // level is left in both cases.
  if (reader.failure_is_unplaced()) {
    const int c = reader.skip_blanks();
    if (c == ']') {
      // The cursor moves past a closing bracket, or past a comma and its blanks, and the failure
      // is placed there.
      reader.advance();
    } else if (c == ',') {
      reader.advance();
      reader.skip_blanks();
    }
    reader.place_failure();
  }
  reader.leave_nesting();
  return false;
}

bool close_object_after_failure(JsonReader& reader) {
  if (reader.failure_is_unplaced()) {
    // Only a closing brace is stepped over before placing. Nothing else is skipped.
    if (reader.skip_blanks() == '}') reader.advance();
    reader.place_failure();
  }
  reader.leave_nesting();
  return false;
}

}  // namespace vexa_game::file
