// The chunk side of step counting: the refill and bind helpers, and the table
// of bound counters.
#include "vexa_script/runtime/steps.hpp"

#include "vexa_script/runtime/step_helpers.hpp"

namespace vexa_script::runtime {
namespace {

// Registry key of the table thread -> counter closure; weak keys, so an
// unloaded chunk's thread and its counter go together.
constexpr char counters_key = 0;

const StepCounting* counting_of(lua_State* L) {
  return static_cast<const StepCounting*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Pushes the counters table and the thread's key onto L; false (nothing
// pushed) before `install_step_counting`.
bool push_counters_and_key(lua_State* L, lua_State* thread) {
  if (!lua_checkstack(L, 3) || (L != thread && !lua_checkstack(thread, 1))) return false;
  lua_pushlightuserdata(L, const_cast<char*>(&counters_key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  if (L == thread) {
    lua_pushthread(L);
  } else {
    lua_pushthread(thread);
    lua_xmove(thread, L, 1);
  }
  return true;
}

// Pushes the thread's counter closure; false (nothing pushed) when none.
bool push_counter_closure(lua_State* L, lua_State* thread) {
  if (!push_counters_and_key(L, thread)) return false;
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// __vx_step(counter): the counter has run out.
int refill(lua_State* L) {
  const double counter = lua_tonumber(L, 1);
  const StepCounting* counting = counting_of(L);
  lua_pushnumber(L, counting ? counting->refill(L, counter) : unlimited_steps);
  return 1;
}

// bind(closure): the chunk's first line hands over its counter and gets its
// first value. Only the first binding of a thread counts, so a script reaching
// the helper can neither replace the counter nor reset the machine's slice.
int bind(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const StepCounting* counting = counting_of(L);
  if (!push_counters_and_key(L, L)) {
    lua_pushnumber(L, counting ? 0 : unlimited_steps);
    return 1;
  }
  lua_pushvalue(L, -1);
  lua_rawget(L, -3);
  if (!lua_isnil(L, -1)) {
    lua_pushnumber(L, 0);
    return 1;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 1);
  lua_rawset(L, -3);
  lua_pushnumber(L, counting ? counting->start(L) : unlimited_steps);
  return 1;
}

}  // namespace

void install_step_counting(lua_State* L, const StepCounting* steps) {
  lua_pushlightuserdata(L, const_cast<char*>(&counters_key));
  lua_createtable(L, 0, 0);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Into the runtime table at the top of the stack.
  lua_pushlstring(L, step_refill_field.data(), step_refill_field.size());
  lua_pushlightuserdata(L, const_cast<StepCounting*>(steps));
  lua_pushcclosure(L, refill, 1);
  lua_rawset(L, -3);
  lua_pushlstring(L, step_bind_field.data(), step_bind_field.size());
  lua_pushlightuserdata(L, const_cast<StepCounting*>(steps));
  lua_pushcclosure(L, bind, 1);
  lua_rawset(L, -3);
}

bool read_step_counter(lua_State* L, lua_State* thread, double& value) {
  if (!push_counter_closure(L, thread)) return false;
  const char* name = lua_getupvalue(L, -1, 1);
  const bool found = name != nullptr && lua_type(L, -1) == LUA_TNUMBER;
  if (found) value = lua_tonumber(L, -1);
  lua_pop(L, name != nullptr ? 2 : 1);
  return found;
}

bool write_step_counter(lua_State* L, lua_State* thread, double value) {
  if (!push_counter_closure(L, thread)) return false;
  lua_pushnumber(L, value);
  const bool written = lua_setupvalue(L, -2, 1) != nullptr;
  if (!written) lua_pop(L, 1);
  lua_pop(L, 1);
  return written;
}

}  // namespace vexa_script::runtime
