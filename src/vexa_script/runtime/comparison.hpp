#pragma once
// `<`, `<=`, `>` and `>=` of emitted code whose operands may both be texts.
// The VM compares two texts byte by byte inside one instruction, so a loop
// comparing multi-megabyte texts ran far past its step budget. Such
// comparisons go through these helpers: numbers and short texts keep the VM's
// own instruction (the helpers are Lua, so the compiler inlines them), long
// texts are compared in C and pay a step per `compare_bytes_per_step` bytes
// compared, as the string library pays for its work. Measured (Release,
// bench/vexa_script Ordinary rows): a compiled loop doing nothing but two
// comparisons of numbers a pass takes 1.8 times as long as with the bare
// instruction; rows with real work around their comparisons do not change.

#include <lua.hpp>

#include "vexa_script/runtime/helper_names.hpp"
#include "vexa_script/runtime/steps.hpp"

namespace vexa_script::runtime {

// Pushes the four helpers less(a, b), less_equal(a, b), greater(a, b) and
// greater_equal(a, b), each answering its operator. `steps` (null for none)
// charges the running call.
void push_comparison_helpers(lua_State* L, const StepCounting* steps);

}  // namespace vexa_script::runtime
