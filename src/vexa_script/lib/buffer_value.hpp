#pragma once
// The buffer value: a fixed-size block of bytes in a full userdata whose
// metatable, kept in the registry, marks it as a buffer.

#include <cstddef>
#include <lua.hpp>

namespace vexa_script::lib {

struct BufferView {
  unsigned char* data;
  size_t size;
};

void register_buffer_metatable(lua_State* state);
bool is_buffer(lua_State* state, int index);
// A new zero-filled buffer on the stack.
BufferView push_buffer(lua_State* state, size_t size);
BufferView check_buffer(lua_State* state, int argument);

}  // namespace vexa_script::lib
