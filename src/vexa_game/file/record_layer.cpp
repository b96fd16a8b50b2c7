/*
 * Reads a plain enumeration value in one of two forms: a quoted name, or a one-key object whose
 * key is the name and whose value is null. The name becomes its index in the given list. An
 * unknown name is reported with the list of accepted names.
 */
#include "vexa_game/file/record_layer.hpp"

namespace vexa_game::file {

namespace {

// Searches in order, so if the list repeats a name, the first index wins.
bool find_name(JsonReader& reader, std::span<const std::string_view> names, std::string_view name, std::size_t& index) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      index = i;
      return true;
    }
  }
  return reader.fail_at_read(unknown_variant_message(name, names));
}

}  // namespace

bool read_enum_index(JsonReader& reader, std::span<const std::string_view> names, std::size_t& index) {
  const int c = reader.skip_blanks();
  if (c == JsonReader::end_of_text) return reader.fail_at_peek("EOF while parsing a value");
  std::string_view name;
  if (c == '"') {
    if (!reader.read_string(name, reader.key_scratch())) return false;
    return find_name(reader, names, name, index);
  }
  if (c != '{') return reader.fail_at_peek("expected value");
  if (!reader.enter_nesting()) return false;
  reader.advance();
  const int first = reader.skip_blanks();
  if (first == JsonReader::end_of_text) return reader.fail_at_peek("EOF while parsing a value");
  // An empty object {} names nothing, so it is refused as a missing value.
  if (first == '}') return reader.fail_at_peek("expected value");
  if (first != '"') return reader.fail_at_peek("key must be a string");
  if (!reader.read_string(name, reader.key_scratch())) return false;
  if (!find_name(reader, names, name, index)) return false;
  if (!reader.read_colon()) return false;
  // The value of a name without content must be null.
  reader.push_variant(names[index]);
  bool ok = value_is_due(reader);
  if (ok) {
    if (reader.peek() == 'n') {
      reader.advance();
      // Only "ull" after the 'n' is checked. With the names server and client, {"client": null}
      // gives index 1.
      ok = reader.read_literal_rest("ull");
    } else {
      ok = reader.fail_invalid_type("unit");
    }
  }
  reader.pop_segment();
  if (!ok) return false;
  const int closing = reader.skip_blanks();
  if (closing == '}') return close_level(reader);
  if (closing == JsonReader::end_of_text) return reader.fail_at_peek("EOF while parsing an object");
  // A second key, as in {"a": null, "b": null}, ends up here, because the comma is not '}'.
  return reader.fail_at_peek("expected value");
}

}  // namespace vexa_game::file
