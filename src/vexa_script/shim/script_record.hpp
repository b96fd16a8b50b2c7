#pragma once
// The script record behind the opaque VexaScript handle. It is the allocator's
// user data of its Lua state, so every callback and library function finds it
// from any thread of that state.

#include <cstdint>
#include <lua.hpp>

#include "vexa_script/shim/vexa_script.h"

struct VexaScript {
  lua_State* state = nullptr;
  void* context = nullptr;
  uint64_t memory_used = 0;
  uint64_t memory_limit = 0;
  uint64_t steps = 0;       // used by the run before the current slice (step_counter.hpp)
  uint64_t step_limit = 0;
  double granted = 0;       // the slice last handed to the running chunk's counter
  uint64_t random_state = 0;          // math.random's generator, one per machine
  uint64_t next_full_collection = 0;  // see step_counter.cpp
  bool memory_refused = false;       // the limit refused memory in this run or load, uncaught by the script
  bool refused_in_run = false;        // the same, caught or not
  uint64_t unpaid_bytes_left = 0;     // new memory the run may still make without paying steps
  uint64_t memory_reserve = 0;        // room above the limit after a caught refusal (step_counter.hpp)
  int running = 0;                    // runs in progress: more than one when a host function calls back in
  uint64_t print_budget = UINT64_MAX;  // lines print may still write; the host refills it
};

namespace vexa_script::shim {

inline VexaScript& record_of(lua_State* state) {
  void* user_data = nullptr;
  lua_getallocf(state, &user_data);
  return *static_cast<VexaScript*>(user_data);
}

}  // namespace vexa_script::shim
