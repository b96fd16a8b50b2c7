#include "vexa_script/shim/step_counter.hpp"

#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/script_record.hpp"

namespace vexa_script::shim {

void count_steps(lua_State* state, uint64_t count) {
  VexaScript& record = record_of(state);
  record.steps += count;
  if (record.steps > record.step_limit) luaL_error(state, "%s", step_limit_message);
}

void require_memory(lua_State* state, uint64_t bytes) {
  const VexaScript& record = record_of(state);
  const uint64_t free_bytes = record.memory_limit > record.memory_used ? record.memory_limit - record.memory_used : 0;
  if (bytes <= free_bytes) return;
  lua_pushstring(state, memory_message);
  lua_error(state);
}

bool over_step_limit(lua_State* state) {
  const VexaScript& record = record_of(state);
  return record.steps > record.step_limit;
}

}  // namespace vexa_script::shim
