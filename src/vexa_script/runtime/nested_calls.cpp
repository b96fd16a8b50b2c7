/*
 * Keeps a per-state count of script calls made from C, stored as a full userdata int in the
 * registry under the address of `counter_key`. `enter_nested_call` refuses the call once the count
 * reaches `max_nested_calls`, `leave_nested_call` takes one off, and `call_nested` wraps
 * `lua_call` between the two. A raised error skips the matching leave, so catchers read the depth
 * first and put it back after. States without the counter count nothing.
 */
#include "vexa_script/runtime/nested_calls.hpp"

namespace vexa_script::runtime {
namespace {

// Only the address serves as the registry key; the value is never read.
constexpr char counter_key = 0;

// Yields null before `install_nested_call_counter`: the rawget then gives nil, and
// `lua_touserdata` answers null for it.
int* counter(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&counter_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* depth = static_cast<int*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return depth;
}

}  // namespace

void install_nested_call_counter(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&counter_key));
  *static_cast<int*>(lua_newuserdata(L, sizeof(int))) = 0;
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void enter_nested_call(lua_State* L) {
  int* depth = counter(L);
  if (depth == nullptr) return;
  if (*depth >= max_nested_calls) raise_at_script_position(L, nested_calls_message);
  ++*depth;
}

void leave_nested_call(lua_State* L) {
  int* depth = counter(L);
  // The zero floor keeps a leave that follows a restored, lower depth from going negative.
  if (depth != nullptr && *depth > 0) --*depth;
}

void call_nested(lua_State* L, int arguments, int results) {
  enter_nested_call(L);
  lua_call(L, arguments, results);
  leave_nested_call(L);
}

int nested_call_depth(lua_State* L) {
  const int* depth = counter(L);
  return depth != nullptr ? *depth : 0;
}

void restore_nested_call_depth(lua_State* L, int depth) {
  int* current = counter(L);
  if (current != nullptr) *current = depth;
}

void raise_at_script_position(lua_State* L, const char* message) {
  lua_Debug frame;
  // Walks outward from the innermost frame. C frames report a current line of -1, so the first
  // frame with a line is the script's, and `luaL_where` prefixes "chunk:line: ".
  for (int level = 0; lua_getstack(L, level, &frame) != 0; ++level) {
    lua_getinfo(L, "Sl", &frame);
    if (frame.currentline > 0) {
      luaL_where(L, level);
      lua_pushstring(L, message);
      lua_concat(L, 2);
      lua_error(L);
    }
  }
  // With no script frame on the stack, the message is raised without a position.
  lua_pushstring(L, message);
  lua_error(L);
  __builtin_unreachable();
}

}  // namespace vexa_script::runtime
