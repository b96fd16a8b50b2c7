/*
 * Marks buffers as full userdata that carry one shared metatable, which register_buffer_metatable
 * stores in the registry under the address of a static key. push_buffer fetches that metatable
 * when it makes a buffer. is_buffer compares an object's metatable with it using rawequal.
 * check_buffer combines that test with the userdata's address and length to build a BufferView.
 * register_buffer_metatable has to run before push_buffer or is_buffer, because both look the
 * metatable up in the registry.
 */
#include "vexa_script/lib/buffer_value.hpp"

#include <cstring>

#include "vexa_script/lib/arguments.hpp"

namespace vexa_script::lib {
namespace {

// Only this object's address serves as the registry key, as a light userdata; its value is never
// read.
constexpr char metatable_key = 0;

void push_metatable(lua_State* state) {
  lua_pushlightuserdata(state, const_cast<char*>(&metatable_key));
  lua_rawget(state, LUA_REGISTRYINDEX);
}

// Buffers print as Luau prints them, in tostring and interpolation alike.
int buffer_text(lua_State* state) {
  // %p prints the address that lua_topointer returns, so two different buffers print differently.
  lua_pushfstring(state, "buffer: %p", lua_topointer(state, 1));
  return 1;
}

}  // namespace

void register_buffer_metatable(lua_State* state) {
  lua_pushlightuserdata(state, const_cast<char*>(&metatable_key));
  lua_createtable(state, 0, 3);
  lua_pushcfunction(state, buffer_text);
  lua_setfield(state, -2, "__tostring");
  lua_pushliteral(state, "buffer");
  lua_setfield(state, -2, "__type");
  // A __metatable field makes getmetatable return false and makes setmetatable raise an error, so
  // scripts can neither read nor replace the tag.
  lua_pushboolean(state, 0);  // scripts cannot reach it through getmetatable
  lua_setfield(state, -2, "__metatable");
  lua_rawset(state, LUA_REGISTRYINDEX);
}

bool is_buffer(lua_State* state, int index) {
  // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
  // stack unchanged; on the other path two values are pushed and both are popped below.
  if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) return false;
  push_metatable(state);
  const bool same = lua_rawequal(state, -1, -2);
  lua_pop(state, 2);
  return same;
}

BufferView push_buffer(lua_State* state, size_t size) {
  auto* data = static_cast<unsigned char*>(lua_newuserdata(state, size));
  // lua_newuserdata does not initialise its memory, so the block is cleared to honour the
  // zero-filled promise.
  if (size > 0) std::memset(data, 0, size);
  push_metatable(state);
  lua_setmetatable(state, -2);
  return {data, size};
}

BufferView check_buffer(lua_State* state, int argument) {
  if (!is_buffer(state, argument)) type_error(state, argument, "buffer");
  // For a full userdata, lua_objlen gives the block size that lua_newuserdata was given.
  return {static_cast<unsigned char*>(lua_touserdata(state, argument)), lua_objlen(state, argument)};
}

}  // namespace vexa_script::lib
