#include "vexa_script/shim/classify.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vexa_script/runtime/number_format.hpp"
#include "vexa_script/shim/vexa_script.h"

namespace vexa_script::shim {

char* copy_text(const char* text, size_t length) {
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

Classified classify(lua_State* state, int status) {
  if (status == 0) return {VEXA_OK, nullptr};
  if (status == LUA_ERRMEM) {
    lua_pop(state, 1);
    return {VEXA_MEMORY_LIMIT, nullptr};
  }
  size_t length = 0;
  // A number is written here rather than by lua_tolstring, which would allocate
  // on the state outside any protected call.
  char number_text[runtime::max_number_text];
  std::string_view message = "error object is not a string";
  if (lua_type(state, -1) == LUA_TSTRING) {
    const char* text = lua_tolstring(state, -1, &length);
    message = std::string_view(text, length);
  } else if (lua_type(state, -1) == LUA_TNUMBER) {
    message = runtime::format_number(lua_tonumber(state, -1), number_text);
  }
  // The limits are told apart by the machine's own record (classify_run), never
  // by the text: a script may raise any text it likes.
  Classified outcome{VEXA_RUNTIME_ERROR, copy_text(message.data(), message.size())};
  lua_pop(state, 1);
  return outcome;
}

}  // namespace vexa_script::shim
