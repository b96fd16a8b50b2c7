// Translates arbitrary text with the Luau front end. Whatever it accepts must be
// Lua 5.1 text that loads: an emitted chunk that fails to load for any reason but
// a limit of the Lua 5.1 compiler is a fault of the emitter. The code is never run.

#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "vexa_script/luau/compile.hpp"

namespace {

// Lua 5.1's own limits (locals, upvalues, nesting, registers, constants) refuse
// some deep or huge programs that Luau accepts; those are reported, not faults.
bool is_compiler_limit(std::string_view message) {
  constexpr std::string_view limits[] = {"has more than", "too many syntax levels",
                                         "too complex",   "control structure too long",
                                         "overflow",      "not enough memory"};
  for (const auto limit : limits) {
    if (message.find(limit) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const auto emitted = vexa_script::luau::compile(source, "fuzz");
  if (!emitted) return 0;
  // Text starting with the bytecode signature would be read as bytecode.
  if (!emitted->empty() && (*emitted)[0] == '\x1b') __builtin_trap();

  const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
  if (luaL_loadbuffer(state.get(), emitted->data(), emitted->size(), "=fuzz") != 0) {
    size_t length = 0;
    const char* message = lua_tolstring(state.get(), -1, &length);
    if (!is_compiler_limit(std::string_view(message, length))) __builtin_trap();
  }
  return 0;
}
