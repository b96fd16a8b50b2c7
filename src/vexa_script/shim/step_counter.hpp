#pragma once
// The step budget of one run. Emitted code counts steps at Luau's interrupt
// points on a counter of its chunk (runtime/steps.hpp) and calls in here when a
// slice of the budget is used up; library calls that do work proportional to
// their input pay for it here too, so that no single call runs unbounded.
//
// The record's `steps` holds the steps of the run before the current slice;
// the slice handed to the chunk's counter is `granted`, so the run has used
// steps + granted - counter.

#include <cstdint>
#include <lua.hpp>

#include "vexa_script/runtime/steps.hpp"

struct VexaScript;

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

// A script that catches the memory error usually goes on to say so (prints,
// builds a message) while the data that filled memory is still live: the
// catch lets the run use `caught_memory_reserve` bytes above the limit until
// the run ends. The reserve is not added up over catches, so memory stays
// within the limit plus the reserve.
inline constexpr uint64_t caught_memory_reserve = 64 * 1024;
void grant_caught_memory_reserve(lua_State* state);

// The most memory the machine may hold now: the limit, plus the reserve once
// a refusal was caught.
uint64_t memory_ceiling(const VexaScript& record);

// Of `bytes` of new memory that library work is about to make, the part it
// need not pay steps for. Each run may make as much memory as the memory limit
// without paying: enough to fill the machine once, so a script that runs out
// of memory meets the memory limit (a catchable error) before its step limit,
// as in Luau, whose steps know nothing of bytes. Beyond that, made texts and
// tables cost steps by their size (lib/work_budget.hpp). One run thus spends
// on new memory at most the time of filling the limit once plus what its
// steps buy.
uint64_t unpaid_part(lua_State* state, uint64_t bytes);

// The machine's callbacks for emitted counters.
extern const runtime::StepCounting machine_step_counting;

// Starts a run on `thread` (which must not be running): no steps used, the
// unpaid memory of a run (a run nested in another shares the outer one's),
// and a fresh slice on the counter of the chunk when it has bound one already.
void begin_run(VexaScript& record, lua_State* thread);

// Steps the run on `thread` has used so far.
uint64_t steps_used(VexaScript& record, lua_State* thread);

}  // namespace vexa_script::shim
