/*
 * Reads a material from the next JSON value and picks the preset form or the custom form by the
 * value's first character.
 */
#include "vexa_game/file/material_def.hpp"

namespace vexa_game::file {

bool read_value(JsonReader& reader, MaterialDef& out) {
  if (!value_is_due(reader)) return false;
  const int c = reader.peek();
  if (c == '"') {
    std::string preset;
    if (!read_value(reader, preset)) return false;
    out.value = std::move(preset);
    return true;
  }
  if (c == '{') {
    CustomMaterial custom;
    // Starts from CustomMaterial's defaults, so {"metallic": 1} keeps roughness at 0.6.
    if (!read_record_object(reader, custom)) return false;
    out.value = custom;
    return true;
  }
  if (c == '[') {
    // An array is never a material: the level is entered, then refused.
    if (!reader.enter_nesting()) return false;
    reader.advance();
    // The failure is recorded before the entered level is closed through the failure path.
    reader.fail_unplaced(invalid_type_message("sequence", material_expectation));
    return close_list_after_failure(reader);
  }
  return reader.fail_invalid_type(material_expectation);
}

}  // namespace vexa_game::file
