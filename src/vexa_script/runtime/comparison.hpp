#pragma once
// `<`, `<=`, `>` and `>=` of emitted code whose operands may both be texts.
// The VM compares two texts byte by byte inside one instruction, so a loop
// comparing multi-megabyte texts ran far past its step budget. Such
// comparisons go through these helpers: numbers and short texts keep the VM's
// own instruction (the helpers are Lua, so the compiler inlines them), long
// texts are compared in C and pay a step per `compare_bytes_per_step` bytes
// compared, as the string library pays for its work.

#include <lua.hpp>

#include "vexa_script/runtime/helper_names.hpp"
#include "vexa_script/runtime/steps.hpp"

namespace vexa_script::runtime {

// Pushes the two helpers: less(a, b, swapped) answers a < b (b < a when
// `swapped`, for `a > b`, whose operands are still evaluated in order) and
// less_equal(a, b, swapped) answers a <= b (b <= a). `steps` (null for none)
// charges the running call.
void push_comparison_helpers(lua_State* L, const StepCounting* steps);

}  // namespace vexa_script::runtime
