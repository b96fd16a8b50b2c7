/*
 * Reads the raw length of a table, going through a frozen table's contents, for the base and table
 * libraries.
 */
#include "vexa_script/lib/table_access.hpp"

#include "vexa_script/runtime/readonly.hpp"

namespace vexa_script::lib {

int64_t raw_length(lua_State* state, int index) {
  runtime::push_contents(state, index);
  const auto length = static_cast<int64_t>(lua_objlen(state, -1));
  lua_pop(state, 1);
  return length;
}

}  // namespace vexa_script::lib
