#pragma once
// Library calls whose work grows with their input (copies, patterns, sorting)
// pay for it in steps of the running call, before or while they do it, so one
// call cannot run far past its budget. New memory beyond the run's unpaid
// memory (as much as the memory limit, see shim::unpaid_part) costs by its
// size, so one call can make at most that plus about 1.6 MB of texts and tables.
//
// What the VM does inside one instruction is not charged here, and none of it
// grows with a text: == compares interned texts by identity, # reads a stored
// length. Comparing texts with <, <=, >, >= and concatenation go through
// charged code (shim/text_orderings.cpp, runtime/helpers.hpp); vararg
// copies are bounded by the C stack limit (8,000 values).

#include <cstdint>
#include <lua.hpp>

// The running call's step and memory budget is the machine's (shim): libraries pay into it.
#include "vexa_script/shim/step_counter.hpp"

namespace vexa_script::lib {

// Units of work (bytes copied, pattern steps, comparisons) that cost one step.
inline constexpr uint64_t work_per_step = 64;

// For bulk work known up front.
inline void charge_work(lua_State* state, uint64_t units) {
  if (units >= work_per_step) shim::count_steps(state, units / work_per_step);
}

// Bytes of new memory that cost one step. Fresh large blocks are far dearer
// than scanning: measured (Release) a fresh 4 MB text costs 7 ns a byte on Lua
// 5.1 (a step of the empty loop 30 ns) and 15 to 20 ns a byte on LuaJIT (a step
// 13 ns), mostly first touches of new pages. At a step per 8 bytes the hostile
// rows of bench/vexa_script/hostile_scripts_bench pay within 10 times the
// empty loop for what they make beyond their unpaid memory, and an event call
// can still make 1.6 MB of texts and tables beyond it.
inline constexpr uint64_t allocated_bytes_per_step = 8;

// The first bytes of every result are free: a small text or table comes from
// memory the allocator reuses, costs about as much as the call that made it,
// and a library call that answers one counts no step of its own.
inline constexpr uint64_t free_allocated_bytes = 128;

// For a block of `bytes` about to be allocated (a result text, a table's
// slots): refused as a memory failure when it cannot fit, before anything is
// paid, else paid for by the size beyond the free part and the run's unpaid
// memory.
inline void charge_allocation(lua_State* state, uint64_t bytes) {
  shim::require_memory(state, bytes);
  const uint64_t paid = bytes - shim::unpaid_part(state, bytes);
  if (paid >= free_allocated_bytes + allocated_bytes_per_step) {
    shim::count_steps(state, (paid - free_allocated_bytes) / allocated_bytes_per_step);
  }
}

// For result bytes produced piece by piece (replacements, joined items). It
// pays once a few steps' worth have gathered: a call into the step counter for
// every small piece would cost more than the piece. What is left at the end of
// a call (under 8 steps) goes unpaid.
struct AllocationMeter {
  static constexpr uint64_t batch = 8 * allocated_bytes_per_step;
  uint64_t bytes = 0;
  uint64_t free_left = free_allocated_bytes;
  void add(lua_State* state, uint64_t more) {
    const uint64_t free_part = more < free_left ? more : free_left;
    free_left -= free_part;
    bytes += more - free_part;
    if (bytes >= batch) {
      shim::require_memory(state, bytes);
      shim::count_steps(state, (bytes - shim::unpaid_part(state, bytes)) / allocated_bytes_per_step);
      bytes %= allocated_bytes_per_step;
    }
  }
};

// For work discovered one unit at a time.
struct WorkMeter {
  uint32_t units = 0;
  void tick(lua_State* state) {
    if (++units == work_per_step) {
      units = 0;
      shim::count_steps(state, 1);
    }
  }
  // For work found in chunks of varying size (comparing a needle at one place).
  void add(lua_State* state, uint64_t more) {
    const uint64_t total = units + more;
    if (total >= work_per_step) shim::count_steps(state, total / work_per_step);
    units = static_cast<uint32_t>(total % work_per_step);
  }
};

}  // namespace vexa_script::lib
