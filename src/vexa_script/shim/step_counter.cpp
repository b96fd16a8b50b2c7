#include "vexa_script/shim/step_counter.hpp"

#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/script_record.hpp"

namespace vexa_script::shim {

void count_steps(lua_State* state, uint64_t count) {
  VexaScript& record = record_of(state);
  record.steps += count;
  if (record.steps > record.step_limit) luaL_error(state, "%s", step_limit_message);
}

bool over_step_limit(lua_State* state) {
  const VexaScript& record = record_of(state);
  return record.steps > record.step_limit;
}

}  // namespace vexa_script::shim
