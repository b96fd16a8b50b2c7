#pragma once
// The step budget of one run. The VM counts steps at its interrupt points, and
// library calls that do work proportional to their input pay for it here too,
// so that no single call runs unbounded.

#include <cstdint>
#include <lua.hpp>

namespace vexa_script::shim {

// Adds `count` steps; once the record is over its limit every further count
// raises the step-limit error again, so a script's pcall cannot swallow it.
void count_steps(lua_State* state, uint64_t count);

// True once the running call has exceeded its budget.
bool over_step_limit(lua_State* state);

// Raises the machine's memory error ("not enough memory", which pcall can
// catch) when `bytes` more would not fit under the memory limit. Bulk work
// asks this before paying steps for it, so the memory limit speaks first.
void require_memory(lua_State* state, uint64_t bytes);

}  // namespace vexa_script::shim
