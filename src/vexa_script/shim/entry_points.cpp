// The C entry points of the script machine. Every call that may allocate on
// the Lua state runs inside a protected call; the C++ work (translation of the
// source) happens outside of them, so no longjmp crosses a C++ destructor.

#include <cassert>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// A new machine seeds math.random's generator (lib) in its record.
#include "vexa_script/lib/random.hpp"
#include "vexa_script/runtime/nested_calls.hpp"
#include "vexa_script/shim/allocator.hpp"
#include "vexa_script/shim/classify.hpp"
#include "vexa_script/shim/close_machine.hpp"
#include "vexa_script/shim/front_end.hpp"
#include "vexa_script/shim/sandbox.hpp"
#include "vexa_script/shim/step_counter.hpp"
#include "vexa_script/shim/script_record.hpp"
#include "vexa_script/shim/value_bridge.hpp"
#include "vexa_script/shim/vexa_script.h"

namespace vexa_script::shim {
namespace {

// Each full collection also halves the VM's grown caches (string table,
// scratch buffer), so collecting goes on while it still gives memory back.
int collect_all(lua_State* state) {
  // Compiled code keeps the values it was specialised on (a table held in an
  // upvalue, for one) alive until it is dropped.
  if (lua_touserdata(state, 1) != nullptr) luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  constexpr int max_rounds = 32;
  VexaScript& record = record_of(state);
  for (int round = 0; round < max_rounds; ++round) {
    const uint64_t before = record.memory_used;
    lua_gc(state, LUA_GCCOLLECT, 0);
    if (record.memory_used >= before) break;
  }
  return 0;
}

// After a memory failure or an unload the garbage is collected at once: the
// VM would otherwise wait for a growth the memory limit never lets happen, and
// every later run would fail on the dead chunk's memory. The protected call
// and the collection's own small allocations (a call frame, a shrunken string
// table) must not fail on a full machine, so the limit is lifted meanwhile;
// a collection only ever gives memory back overall.
void collect_garbage(VexaScript& record, bool drop_compiled_code = false) {
  const uint64_t limit = record.memory_limit;
  record.memory_limit = UINT64_MAX;
  lua_cpcall(record.state, collect_all, drop_compiled_code ? &record : nullptr);
  record.memory_limit = limit;
  record.next_full_collection = 0;
}

// A run that ended on the memory limit, or left memory near it (a run may fill
// it unpaid, see shim::unpaid_part), has its garbage collected now, with the
// compiled code that may hold on to some of it, so that the next load or run
// does not meet a full machine. Live data near the limit is collected at most
// once per sixteenth of the limit of growth, as within a run, unless the run
// met a refusal.
void collect_after_run(VexaScript& record, int code) {
  const uint64_t near_limit = record.memory_limit - record.memory_limit / 8;
  const bool full = record.memory_used >= near_limit &&
                    (record.refused_in_run || record.memory_used >= record.next_full_collection);
  if (code != VEXA_MEMORY_LIMIT && !full) return;
  collect_garbage(record, true);
  if (full) record.next_full_collection = record.memory_used + record.memory_limit / 16;
}

// A run that ends with its budget spent is a step-limit outcome whatever error
// carried it out: a host function whose nested run hit the limit reports the
// limit as an ordinary error text.
// The memory outcome needs both a refusal in this run and the memory error as
// what ended it: a refusal the script caught (or one inside the compiler, which
// only abandons a trace) must not take the place of a later error.
Classified classify_run(VexaScript& record, lua_State* thread, int status) {
  Classified outcome = classify(thread, status);
  const bool memory_error = outcome.error != nullptr && std::strcmp(outcome.error, memory_message) == 0;
  if (outcome.code == VEXA_RUNTIME_ERROR && record.steps > record.step_limit) {
    std::free(outcome.error);
    outcome = {VEXA_STEP_LIMIT, nullptr};
  } else if (outcome.code == VEXA_RUNTIME_ERROR && record.memory_refused && memory_error) {
    std::free(outcome.error);
    outcome = {VEXA_MEMORY_LIMIT, nullptr};
  }
  return outcome;
}

int release_reference(lua_State* state) {
  const auto reference = static_cast<int>(reinterpret_cast<intptr_t>(lua_touserdata(state, 1)));
  luaL_unref(state, LUA_REGISTRYINDEX, reference);
  return 0;
}

// luaL_unref may grow the registry, so it runs protected; a failure leaves the
// slot taken, which is harmless.
void unreference(lua_State* state, int reference) {
  lua_cpcall(state, release_reference, reinterpret_cast<void*>(static_cast<intptr_t>(reference)));
}

struct LoadArguments {
  const char* text;
  size_t length;
  const char* chunk_name;  // with the "=" prefix: shown as is in messages
  int reference;
};

// Makes the chunk's thread, keeps it in the registry and loads the chunk into it.
int load_chunk(lua_State* state) {
  auto& arguments = *static_cast<LoadArguments*>(lua_touserdata(state, 1));
  lua_State* thread = lua_newthread(state);
  sandbox_thread(state, thread);
  lua_pushvalue(state, -1);
  arguments.reference = luaL_ref(state, LUA_REGISTRYINDEX);
  if (luaL_loadbuffer(thread, arguments.text, arguments.length, arguments.chunk_name) != 0) {
    lua_xmove(thread, state, 1);
    return lua_error(state);
  }
  return 0;
}

constexpr const char* already_running_message = "vexa-script: the chunk is already running";

struct CallArguments {
  const char* function_name;
  const VexaValue* values;
  uint64_t count;
  bool found;
};

// Runs on the chunk's thread: finds the chunk's own function, pushes the
// arguments and calls it. Errors end the protected call around it.
int call_chunk_function(lua_State* thread) {
  auto& arguments = *static_cast<CallArguments*>(lua_touserdata(thread, 1));
  lua_settop(thread, 0);
  lua_pushstring(thread, arguments.function_name);
  lua_rawget(thread, LUA_GLOBALSINDEX);
  if (lua_type(thread, -1) != LUA_TFUNCTION) return 0;
  arguments.found = true;
  if (arguments.count > INT32_MAX - 1 || !lua_checkstack(thread, static_cast<int>(arguments.count) + 1)) {
    return luaL_error(thread, "too many arguments");
  }
  for (uint64_t i = 0; i < arguments.count; ++i) push_value(thread, arguments.values[i]);
  begin_run(record_of(thread), thread);
  lua_call(thread, static_cast<int>(arguments.count), 0);
  return 0;
}

lua_State* chunk_thread(VexaScript& record, int32_t reference) {
  lua_rawgeti(record.state, LUA_REGISTRYINDEX, reference);
  lua_State* thread = lua_type(record.state, -1) == LUA_TTHREAD ? lua_tothread(record.state, -1) : nullptr;
  lua_pop(record.state, 1);
  return thread;
}

// Runs `run` as one run of the machine on `thread`. A run nested in another (a
// host function calling back in) starts its own count, and the outer run then
// pays for it too.
template <typename Run>
int as_run(VexaScript& record, lua_State* thread, Run run) {
  const uint64_t outer_steps = record.steps;
  const double outer_granted = record.granted;
  const bool nested = record.running > 0;
  // An error skips the decrements of the nested calls it unwinds.
  const int outer_depth = nested ? vexa_script::runtime::nested_call_depth(record.state) : 0;
  ++record.running;
  const int code = run();
  --record.running;
  vexa_script::runtime::restore_nested_call_depth(record.state, outer_depth);
  if (nested) {
    record.steps = outer_steps + steps_used(record, thread);
    record.granted = outer_granted;
  }
  return code;
}

uint64_t initial_seed(const VexaScript* record) {
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return now ^ reinterpret_cast<uintptr_t>(record);
}

}  // namespace
}  // namespace vexa_script::shim

using namespace vexa_script::shim;

extern "C" VexaScript* vexa_script_new(void* context, uint64_t memory_limit, uint64_t step_limit,
                                       const char* const* names, uint64_t name_count) {
  auto* record = new (std::nothrow) VexaScript{};
  if (record == nullptr) return nullptr;
  record->context = context;
  record->memory_limit = memory_limit;
  record->step_limit = step_limit;
  vexa_script::lib::seed_random(record->random_state, initial_seed(record));
  record->state = lua_newstate(allocate, record);
  if (record->state == nullptr) {
    delete record;
    return nullptr;
  }
  SetupArguments arguments{names, name_count};
  if (lua_cpcall(record->state, setup_sandbox, &arguments) != 0) {
    lua_close(record->state);
    delete record;
    return nullptr;
  }
  return record;
}

extern "C" int vexa_script_load(VexaScript* record, const char* chunk_name, const char* source, uint64_t source_length,
                                int32_t* reference, char** error) {
  *error = nullptr;
  std::string text;
  std::string loader_name;
  try {
    auto translated = translate(std::string_view(source, static_cast<size_t>(source_length)), chunk_name);
    if (!translated) {
      *error = copy_text(translated.error().data(), translated.error().size());
      return VEXA_COMPILE_ERROR;
    }
    text = std::move(*translated);
    loader_name = std::string("=") + chunk_name;
  } catch (const std::bad_alloc&) {
    return VEXA_MEMORY_LIMIT;
  }

  lua_State* state = record->state;
  LoadArguments arguments{text.data(), text.size(), loader_name.c_str(), LUA_NOREF};
  record->memory_refused = false;
  record->refused_in_run = false;
  record->memory_reserve = 0;
  const int load_status = lua_cpcall(state, load_chunk, &arguments);
  if (load_status != 0) {
    Classified outcome = classify(state, load_status);
    if (outcome.code == VEXA_RUNTIME_ERROR && record->memory_refused) {
      std::free(outcome.error);
      outcome = {VEXA_MEMORY_LIMIT, nullptr};
    }
    if (arguments.reference != LUA_NOREF) unreference(state, arguments.reference);
    collect_after_run(*record, outcome.code);
    // Anything that goes wrong while loading is the chunk's text's fault.
    if (outcome.code == VEXA_RUNTIME_ERROR) outcome.code = VEXA_COMPILE_ERROR;
    *error = outcome.error;
    return outcome.code;
  }

  lua_State* thread = chunk_thread(*record, arguments.reference);
  const int run_status = as_run(*record, thread, [&] {
    begin_run(*record, thread);
    return lua_pcall(thread, 0, 0, 0);
  });
  if (run_status != 0) {
    const Classified outcome = classify_run(*record, thread, run_status);
    lua_settop(thread, 0);
    unreference(state, arguments.reference);
    collect_after_run(*record, outcome.code);
    *error = outcome.error;
    return outcome.code;
  }
  lua_settop(thread, 0);
  collect_after_run(*record, VEXA_OK);
  *reference = arguments.reference;
  return VEXA_OK;
}

extern "C" int vexa_script_call(VexaScript* record, int32_t reference, const char* function_name,
                                const VexaValue* values, uint64_t count, char** error) {
  *error = nullptr;
  lua_State* thread = chunk_thread(*record, reference);
  if (thread == nullptr) return VEXA_NO_FUNCTION;
  // A host function may call back into the machine; the chunk it came from is
  // still running then, and its stack must not be touched.
  lua_Debug frame;
  if (lua_getstack(thread, 0, &frame) != 0) {
    *error = copy_text(already_running_message, std::strlen(already_running_message));
    return VEXA_RUNTIME_ERROR;
  }
  // Nested calls are few, and the main stack always has room for this many.
  if (lua_gettop(record->state) >= LUA_MINSTACK - 2) {
    *error = copy_text(already_running_message, std::strlen(already_running_message));
    return VEXA_RUNTIME_ERROR;
  }
  // The thread stays on the main stack while it runs, so that unloading it
  // from inside a host function cannot let the collector free it mid-call.
  lua_rawgeti(record->state, LUA_REGISTRYINDEX, reference);
  CallArguments arguments{function_name, values, count, false};
  const int status = as_run(*record, thread, [&] { return lua_cpcall(thread, call_chunk_function, &arguments); });
  int code = VEXA_NO_FUNCTION;
  if (status != 0 || arguments.found) {
    const Classified outcome = classify_run(*record, thread, status);
    *error = outcome.error;
    code = outcome.code;
  }
  lua_settop(thread, 0);
  lua_pop(record->state, 1);
  collect_after_run(*record, code);
  return code;
}

extern "C" void vexa_script_unload(VexaScript* record, int32_t reference) {
  if (record == nullptr || reference < 1) return;
  // Only a chunk's thread may be released: other registry slots are the VM's.
  if (chunk_thread(*record, reference) == nullptr) return;
  unreference(record->state, reference);
  collect_garbage(*record);
}

uint64_t vexa_script::shim::close_machine(VexaScript* record) {
  if (record == nullptr) return 0;
  lua_close(record->state);
  const uint64_t left = record->memory_used;
  delete record;
  return left;
}

extern "C" void vexa_script_free(VexaScript* record) {
  [[maybe_unused]] const uint64_t left = close_machine(record);
  assert(left == 0 && "every block the machine held is returned on close");
}

extern "C" void vexa_script_free_string(char* text) { std::free(text); }

extern "C" uint64_t vexa_script_memory_used(const VexaScript* record) {
  return record == nullptr ? 0 : record->memory_used;
}

extern "C" void vexa_script_set_print_budget(VexaScript* record, uint64_t lines) {
  if (record != nullptr) record->print_budget = lines;
}
