#pragma once
// Step counting for the step limit of the script machine.
//
// The front end emits the count itself at Luau's interrupt points: at the start
// of every loop iteration (every loop form; a `continue` ends the iteration, so
// it is counted too), at function entry and at every return. Each point is
//   __vx_n = __vx_n - 1 if __vx_n < 0 then __vx_n = __vx_step(__vx_n) end
// where `__vx_n` is a local of the chunk (authors cannot name the reserved
// prefix) captured by every function of the chunk. The decrement stays in the
// VM (and in compiled traces); the machine is called only when the counter has
// run out, and then hands out the next slice or raises the step-limit error.
// Measured with luau_frontend_bench (Release, a bare numeric loop): the counter
// costs about 1.02x with the compiler on and 2.2x with it off (where a loop
// body of real work hides most of it); the count hook it replaces kept the
// compiler off altogether, since hooks do not run inside compiled traces.
//
// The chunk's first line hands a closure over the counter to `bind`, which
// keeps it per chunk thread; through it the machine sets the counter at the
// start of each run and reads what is left, so the count is exact per run.
// A refill may raise the step error; once a run is over its limit every
// further refill raises again, so the library's pcall/xpcall must pass the
// step error on instead of returning it.

#include <lua.hpp>

namespace vexa_script::runtime {

// The machine's side of the count. A plain state (tests, benchmarks) installs
// none and its chunks count without limit.
struct StepCounting {
  // Called when a chunk binds its counter at its first line: the first value.
  double (*start)(lua_State* L);
  // Called when the counter is below zero: the next value, or raises.
  double (*refill)(lua_State* L, double counter);
};

// The counter a plain state hands out: no run gets near it.
inline constexpr double unlimited_steps = 1e15;

// Reads and writes the counter bound by the chunk running on `thread`, working
// on L's stack (L may be `thread`). False when the thread bound none.
bool read_step_counter(lua_State* L, lua_State* thread, double& value);
bool write_step_counter(lua_State* L, lua_State* thread, double value);

}  // namespace vexa_script::runtime
