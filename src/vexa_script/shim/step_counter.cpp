#include "vexa_script/shim/step_counter.hpp"

#include <algorithm>

#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/script_record.hpp"

namespace vexa_script::shim {
namespace {

// Steps per call into the machine; also how often memory near the limit is
// looked at. Small enough that the check stays timely, large enough that the
// call costs nothing next to the steps.
constexpr uint64_t steps_per_slice = 1000;

// Bytes a full collection walks per step it costs the running call. Measured
// (Release, LuaJIT): a full collection of 18.8 MB of small tables takes 3 to 8
// ms, 30 to 75 bytes per step of the empty-loop budget. Charging that in full
// would end any run that needs one collection near the limit, so a collection
// pays less; how often one runs is bounded by the paid growth (new memory
// costs a step per 8 bytes, a collection runs at most once per sixteenth of
// the limit of growth): about one and a half per call of 200,000 steps.
constexpr uint64_t collected_bytes_per_step = 256;

// What a full collection near the limit costs: its walk, in proportion to the
// garbage it found, out of the sixteenth of the limit that may have grown
// since the last one. Memory filled with live data (many small tables, say)
// meets two collections that find next to nothing before the limit refuses
// it; charged in full they took over half a call's steps, and the loop ended
// on the step limit rather than on the memory error Luau raises. What a
// collection finds live it does not pay for, and that is bounded: live data
// that grows is refused at the limit within two sixteenths of it, and live
// data dropped again is garbage the next collection pays for.
uint64_t collection_steps(uint64_t walked, uint64_t freed, uint64_t growth_between) {
  const uint64_t walk_steps = walked / collected_bytes_per_step;
  return walk_steps * std::min(freed, growth_between) / growth_between;
}

// Lua does not collect garbage when an allocation fails, and its collector
// lets memory grow to twice the live size before a cycle: with live data above
// half the limit a script would fail on garbage alone. Close to the limit a
// full collection runs, at most once per sixteenth of the limit of new growth,
// and the running call pays for it (from its next slice on).
// It is looked at every slice of steps, and before library work makes
// `coming` bytes: the memory a run makes unpaid grows between slices.
void collect_near_limit(lua_State* state, VexaScript& record, uint64_t coming = 0) {
  const uint64_t near_limit = record.memory_limit - record.memory_limit / 8;
  if (record.memory_used + coming < near_limit || record.memory_used < record.next_full_collection) return;
  const uint64_t walked = record.memory_used;
  lua_gc(state, LUA_GCCOLLECT, 0);
  const uint64_t freed = walked > record.memory_used ? walked - record.memory_used : 0;
  const uint64_t growth_between = std::max<uint64_t>(record.memory_limit / 16, 1);
  record.next_full_collection = record.memory_used + growth_between;
  record.steps += collection_steps(walked, freed, growth_between);
}

double next_slice(VexaScript& record) {
  const uint64_t left = record.steps < record.step_limit ? record.step_limit - record.steps : 0;
  record.granted = static_cast<double>(std::min(left, steps_per_slice));
  return record.granted;
}

[[noreturn]] void raise_step_limit(lua_State* state) {
  luaL_error(state, "%s", step_limit_message);
  __builtin_unreachable();
}

// The counter stands at `counter`: what the slice held beyond it is used.
// Raises when that takes the run over its limit; the counter is then left
// where it is, so the next interrupt point calls in (and raises) again.
double settle(lua_State* state, VexaScript& record, double counter) {
  record.steps += static_cast<uint64_t>(std::max(record.granted - counter, 0.0));
  record.granted = counter;
  if (record.steps > record.step_limit) raise_step_limit(state);
  collect_near_limit(state, record);
  return next_slice(record);
}

double start_counter(lua_State* state) { return next_slice(record_of(state)); }

double refill_counter(lua_State* state, double counter) { return settle(state, record_of(state), counter); }

}  // namespace

const runtime::StepCounting machine_step_counting{start_counter, refill_counter};

void count_steps(lua_State* state, uint64_t count) {
  VexaScript& record = record_of(state);
  double counter = 0;
  if (!runtime::read_step_counter(state, state, counter)) {
    record.steps += count;
    if (record.steps > record.step_limit) raise_step_limit(state);
    return;
  }
  counter -= static_cast<double>(count);
  if (counter >= 0 && record.steps <= record.step_limit) {
    runtime::write_step_counter(state, state, counter);
    return;
  }
  // Written before settling, which may raise.
  runtime::write_step_counter(state, state, counter);
  runtime::write_step_counter(state, state, settle(state, record, counter));
}

void grant_caught_memory_reserve(lua_State* state) { record_of(state).memory_reserve = caught_memory_reserve; }

uint64_t memory_ceiling(const VexaScript& record) {
  // The limit may stand at the largest value (collect_garbage lifts it).
  return record.memory_limit + std::min(record.memory_reserve, UINT64_MAX - record.memory_limit);
}

void require_memory(lua_State* state, uint64_t bytes) {
  VexaScript& record = record_of(state);
  // Garbage first: making a block may take a scratch copy as big.
  collect_near_limit(state, record, 2 * bytes);
  const uint64_t ceiling = memory_ceiling(record);
  const uint64_t free_bytes = ceiling > record.memory_used ? ceiling - record.memory_used : 0;
  if (bytes <= free_bytes) return;
  record.memory_refused = true;
  record.refused_in_run = true;
  lua_pushstring(state, memory_message);
  lua_error(state);
}

uint64_t unpaid_part(lua_State* state, uint64_t bytes) {
  VexaScript& record = record_of(state);
  const uint64_t unpaid = std::min(bytes, record.unpaid_bytes_left);
  record.unpaid_bytes_left -= unpaid;
  return unpaid;
}

bool over_step_limit(lua_State* state) {
  const VexaScript& record = record_of(state);
  return record.steps > record.step_limit;
}

void begin_run(VexaScript& record, lua_State* thread) {
  record.steps = 0;
  record.memory_refused = false;
  record.refused_in_run = false;
  // Not afresh for a nested run: together the runs could fill memory twice.
  if (record.running <= 1) {
    record.unpaid_bytes_left = record.memory_limit;
    record.memory_reserve = 0;
  }
  runtime::write_step_counter(thread, thread, next_slice(record));
}

uint64_t steps_used(VexaScript& record, lua_State* thread) {
  double counter = record.granted;
  runtime::read_step_counter(thread, thread, counter);
  return record.steps + static_cast<uint64_t>(std::max(record.granted - counter, 0.0));
}

}  // namespace vexa_script::shim
