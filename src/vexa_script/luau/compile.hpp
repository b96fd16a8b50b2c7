#pragma once
// The entry of the Luau front end: Luau source in, Lua 5.1 source (or a loaded
// chunk) out. Author text never reaches luaL_loadbuffer: only the emitted text
// does, which never starts with the byte 0x1B that would make Lua 5.1 read it as
// bytecode.

#include <expected>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "vexa_script/luau/compile_error.hpp"

namespace vexa_script::luau {

// Translates a chunk. Errors read "chunk_name:line: message" (first error only).
std::expected<std::string, CompileError> compile(std::string_view source, std::string_view chunk_name);

// Translates and loads a chunk under the name "=" + chunk_name, leaving its main
// function on the stack. The state needs the runtime helpers (runtime::install).
// Nothing is pushed on failure.
std::expected<void, CompileError> load(lua_State* L, std::string_view source, std::string_view chunk_name);

}  // namespace vexa_script::luau
