/*
 * Carries values between the Lua stack and the C boundary's VexaValue records. push_value turns a
 * record into a Lua value and recurses into lists. host_function is the C function behind each
 * host global: it reads the host function's index from its upvalue and turns up to
 * max_host_arguments stack values into records. It then hands them, with the state's context, to
 * vexa_host_dispatch and pushes the single result through push_value. A host error raises a Lua
 * error, reported as the step-limit error when the budget is already spent.
 */
#include "vexa_script/shim/value_bridge.hpp"

// Values cross the boundary with the libraries' own vector rounding and type names.
#include "vexa_script/lib/arguments.hpp"
#include "vexa_script/runtime/vector.hpp"
#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/script_record.hpp"
#include "vexa_script/shim/step_counter.hpp"

namespace vexa_script::shim {
void push_value(lua_State* state, const VexaValue& value) {
  // Two slots cover a list: its table plus the one element being pushed into it. Each nested list
  // checks again on its own call.
  luaL_checkstack(state, 2, "too many arguments");
  switch (value.type) {
    case VEXA_VALUE_NUMBER:
      lua_pushnumber(state, value.number);
      break;
    case VEXA_VALUE_BOOLEAN:
      lua_pushboolean(state, value.number != 0.0);
      break;
    case VEXA_VALUE_STRING:
      // A zero-length string may carry a null text, so a literal stands in for it. The bytes are
      // copied into the Lua string, so the record's text need not outlive the push.
      lua_pushlstring(state, value.length > 0 ? value.text : "", static_cast<size_t>(value.length));
      break;
    case VEXA_VALUE_VECTOR:
      runtime::push_vector(state, lib::to_float(value.number), lib::to_float(value.y), lib::to_float(value.z));
      break;
    case VEXA_VALUE_LIST: {
      const int preallocated = value.count > INT32_MAX ? INT32_MAX : static_cast<int>(value.count);
      lua_createtable(state, preallocated, 0);
      for (uint64_t i = 0; i < value.count; ++i) {
        push_value(state, value.items[i]);
        lua_rawseti(state, -2, static_cast<int>(i + 1));
      }
      break;
    }
    default:
      lua_pushnil(state);
      break;
  }
}

int host_function(lua_State* state) {
  const auto index = static_cast<uint32_t>(lua_tointeger(state, lua_upvalueindex(1)));
  const int count = lua_gettop(state);
  if (count > max_host_arguments) return luaL_error(state, "too many arguments: %d", count);
  // Zeroed records start as nil, so nil arguments need no code and the fields a type does not use
  // stay zero, as the boundary requires.
  VexaValue arguments[max_host_arguments] = {};
  for (int i = 0; i < count; ++i) {
    VexaValue& argument = arguments[i];
    const int slot = i + 1;
    switch (lua_type(state, slot)) {
      case LUA_TNIL:
        break;
      case LUA_TBOOLEAN:
        argument.type = VEXA_VALUE_BOOLEAN;
        argument.number = lua_toboolean(state, slot) ? 1.0 : 0.0;
        break;
      case LUA_TNUMBER:
        argument.type = VEXA_VALUE_NUMBER;
        argument.number = lua_tonumber(state, slot);
        break;
      case LUA_TSTRING: {
        size_t length = 0;
        argument.type = VEXA_VALUE_STRING;
        // The pointer stays valid through the dispatch because the string stays on the stack until
        // this function returns.
        argument.text = lua_tolstring(state, slot, &length);
        argument.length = length;
        break;
      }
      default: {
        const auto vector = runtime::to_vector(state, slot);
        if (!vector) {
          return luaL_error(state, "argument %d has unsupported type %s", slot, lib::type_name(state, slot));
        }
        argument.type = VEXA_VALUE_VECTOR;
        argument.number = vector->x;
        argument.y = vector->y;
        argument.z = vector->z;
        break;
      }
    }
  }
  VexaValue result = {};
  const char* error =
      vexa_host_dispatch(record_of(state).context, index, arguments, static_cast<uint64_t>(count), &result);
  if (error != nullptr) {
    // A nested run that spent the budget ends this run too, as the step limit.
    if (over_step_limit(state)) return luaL_error(state, "%s", step_limit_message);
    return luaL_error(state, "%s", error);
  }
  push_value(state, result);
  return 1;
}

}  // namespace vexa_script::shim
