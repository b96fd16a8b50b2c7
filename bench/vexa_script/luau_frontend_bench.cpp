// The Luau front end: translation speed, the cost of emitted code against the
// same program written for Lua 5.1 by hand, and the measurements behind two
// choices of the runtime (the emitted step counter and read-only tables).
// VEXA_BENCH_SMOKE=1 shrinks every input so the smoke run stays fast.
#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa_script/luau/compile.hpp"
#include "vexa_script/runtime/helpers.hpp"
#include "vexa_script/runtime/readonly.hpp"
#include "vexa_script/host/script_host.hpp"

#include "nbody_kernels.hpp"

namespace {


using StatePtr = std::unique_ptr<lua_State, decltype(&lua_close)>;

StatePtr new_state() {
  StatePtr state(luaL_newstate(), lua_close);
  luaL_openlibs(state.get());
  vexa_script::runtime::install(state.get());
  return state;
}

// A game-style script of `functions` blocks of 20 lines each, using most of the
// Luau syntax: types, compound assignment, continue, interpolation, if-expressions.
std::string generated_script(int functions) {
  std::string source =
      "--!strict\ntype Point = { x: number, y: number, tag: string? }\nlocal state = { score = 0, names = {} }\n";
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    source += "export type Record" + n + "<T> = { value: T, next: Record" + n + "<T>? }\n";
    source += "local function step" + n + "(points: {Point}, limit: number): (number, string)\n";
    source += "    local total: number = 0\n";
    source += "    for index, point in points do\n";
    source += "        if point.x < 0 then continue end\n";
    source += "        total += point.x * " + n + " // 3 + #points\n";
    source += "        local label = if point.tag then point.tag else \"none\"\n";
    source += "        state.names[label] = (state.names[label] or 0) + 1\n";
    source += "    end\n";
    source += "    local text = `step {total} of {limit}` .. \" / \" .. 0x1F + 0b101\n";
    source += "    while total > limit do\n";
    source += "        total -= limit\n";
    source += "    end\n";
    source += "    state.score ..= \"\"\n";
    source += "    return total, text :: string\n";
    source += "end\n";
    source += "-- block " + n + " keeps a comment line and a string with escapes\n";
    source += "local message" + n + " = \"line\\tone\\u{44F}\\x41\"\n";
    source += "local result" + n + " = { step" + n + "({{x = 1, y = 2}}, 10) }\n";
    source += "\n";
  }
  return source;
}

void BM_TranslateLines(benchmark::State& state) {
  const int functions = vexa_bench::smoke_run() ? 25 : 300;  // 20 lines each: 500 or 6000 lines
  const std::string source = generated_script(functions);
  const auto lines = static_cast<std::int64_t>(std::count(source.begin(), source.end(), '\n'));
  for (auto _ : state) {
    auto emitted = vexa_script::luau::compile(source, "generated");
    if (!emitted) state.SkipWithError(emitted.error().text.c_str());
    benchmark::DoNotOptimize(emitted);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_TranslateLines)->Unit(benchmark::kMillisecond);

// Yardstick for the translation: the Lua 5.1 compiler loading the emitted text
// of the same kind of script, a pass every script takes after the front end
// anyway. Compare lines per second: one chunk holds at most 200 locals, so this
// script is shorter.
void BM_LoadEmittedLines(benchmark::State& state) {
  const int functions = vexa_bench::smoke_run() ? 5 : 50;
  const std::string source = generated_script(functions);
  const auto emitted = vexa_script::luau::compile(source, "generated");
  if (!emitted) {
    state.SkipWithError(emitted.error().text.c_str());
    return;
  }
  const auto lines = static_cast<std::int64_t>(std::count(source.begin(), source.end(), '\n'));
  const StatePtr lua = new_state();
  for (auto _ : state) {
    if (luaL_loadbuffer(lua.get(), emitted->data(), emitted->size(), "=generated") != 0) {
      state.SkipWithError(lua_tostring(lua.get(), -1));
      break;
    }
    lua_pop(lua.get(), 1);
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LoadEmittedLines)->Unit(benchmark::kMillisecond);

// n-body, the Luau way (compound assignment, typed locals, generalised iteration)...
const std::string nbody_luau =
    vexa_script::bench::nbody_source(vexa_script::bench::nbody_luau_kernel, "return function(steps: number)");

// ... and written for Lua 5.1 by hand (run on the same VM, without the front end).
const std::string nbody_lua51 =
    vexa_script::bench::nbody_source(vexa_script::bench::nbody_lua51_kernel, "return function(steps)");

// Loads a chunk returning a function of the step count and leaves that function
// in the registry; answers its reference.
int prepare(benchmark::State& state, lua_State* L, const char* source, bool through_front_end) {
  bool loaded = false;
  if (through_front_end) {
    loaded = vexa_script::luau::load(L, source, "nbody").has_value();
  } else {
    loaded = luaL_loadstring(L, source) == 0;
  }
  if (!loaded || lua_pcall(L, 0, 1, 0) != 0) {
    state.SkipWithError("could not load the program");
    return LUA_NOREF;
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void run_steps(benchmark::State& state, const char* source, bool through_front_end) {
  StatePtr owner = new_state();
  lua_State* L = owner.get();
  const int function = prepare(state, L, source, through_front_end);
  if (function == LUA_NOREF) return;
  const int steps = vexa_bench::smoke_run() ? 100 : 20000;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushinteger(L, steps);
    if (lua_pcall(L, 1, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      return;
    }
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * steps);
}

void BM_NBodyThroughFrontEnd(benchmark::State& state) { run_steps(state, nbody_luau.c_str(), true); }
void BM_NBodyWrittenByHand(benchmark::State& state) { run_steps(state, nbody_lua51.c_str(), false); }
BENCHMARK(BM_NBodyWrittenByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NBodyThroughFrontEnd)->Unit(benchmark::kMillisecond);

// --- step counting: a tight numeric loop written for Lua by hand (no counting)
// against the same loop through the front end, which emits the step counter at
// every iteration and function entry; with the compiler on, the emitted loop
// runs in the machine (limit raised), so its refills are the shipped ones too.
// Off, both run in a plain state with the compiler disabled, where the counter
// never runs out: the cost is the decrement and the test alone.
constexpr const char* tight_loop_lua =
    "return function(n) local s = 0 for i = 1, n do s = s + i % 7 end return s end";
constexpr const char* tight_loop_luau = "function run(n) local s = 0 for i = 1, n do s += i % 7 end return s end";

int loop_iterations() { return vexa_bench::smoke_run() ? 10000 : 20000000; }

void BM_LoopNoCounting(benchmark::State& state, bool compiler) {
  StatePtr owner = new_state();
  lua_State* L = owner.get();
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (compiler ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
  if (luaL_loadstring(L, tight_loop_lua) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    state.SkipWithError("could not load the loop");
    return;
  }
  const int iterations = loop_iterations();
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, iterations);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * iterations);
}

struct NoApi : vexa_script::HostApi {
  std::vector<std::string> functions() const override { return {}; }
  std::expected<vexa_script::Value, std::string> call(uint32_t, std::span<const vexa_script::Value>) override {
    return std::unexpected(std::string("none"));
  }
};

void BM_LoopEmittedCounterInMachine(benchmark::State& state) {
  auto host = vexa_script::ScriptHost::create(UINT64_MAX, vexa_script::default_memory_limit, NoApi{});
  auto chunk = host ? host->load("loop", tight_loop_luau) : std::unexpected(vexa_script::ScriptError::create());
  if (!chunk) {
    state.SkipWithError("could not load the loop");
    return;
  }
  const std::vector<vexa_script::Value> arguments{static_cast<double>(loop_iterations())};
  for (auto _ : state) {
    auto outcome = host->call_event(*chunk, "run", arguments);
    if (!outcome || !*outcome) {
      state.SkipWithError("the loop failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * loop_iterations());
}

void BM_LoopEmittedCounterInterpreter(benchmark::State& state) {
  StatePtr owner = new_state();
  lua_State* L = owner.get();
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  if (!vexa_script::luau::load(L, tight_loop_luau, "loop") || lua_pcall(L, 0, 0, 0) != 0) {
    state.SkipWithError("could not load the loop");
    return;
  }
  lua_getglobal(L, "run");
  const int iterations = loop_iterations();
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, iterations);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * iterations);
}

BENCHMARK_CAPTURE(BM_LoopNoCounting, compiler, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopEmittedCounterInMachine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoopNoCounting, interpreter, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopEmittedCounterInterpreter)->Unit(benchmark::kMillisecond);

// --- read-only tables: table writes directly against writes routed through a C
// helper (what a write helper would cost on every store), and reads of a frozen
// table through its internal __index against reads of a plain table.
int write_helper(lua_State* L) {
  if (vexa_script::runtime::is_frozen(L, 1)) vexa_script::runtime::raise_readonly(L);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

void run_table_loop(benchmark::State& state, const char* body, bool frozen) {
  StatePtr owner = new_state();
  lua_State* L = owner.get();
  lua_pushcfunction(L, write_helper);
  lua_setglobal(L, "set");
  const std::string code = std::string("local set = set local t = {a = 1, b = 2} local f = ...") +
                           " return function(n) local s = 0 for i = 1, n do " + body + " end return s end, t";
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 2, 0) != 0) {
    state.SkipWithError("could not load the loop");
    return;
  }
  if (frozen) vexa_script::runtime::freeze(L, -1);
  lua_pop(L, 1);
  const int iterations = vexa_bench::smoke_run() ? 10000 : 2000000;
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, iterations);
    lua_call(L, 1, 1);
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * iterations);
}

void BM_TableWriteDirect(benchmark::State& state) { run_table_loop(state, "t.a = i", false); }
void BM_TableWriteThroughHelper(benchmark::State& state) { run_table_loop(state, "set(t, 'a', i)", false); }
void BM_TableReadPlain(benchmark::State& state) { run_table_loop(state, "s = s + t.a + t.b", false); }
void BM_TableReadFrozen(benchmark::State& state) { run_table_loop(state, "s = s + t.a + t.b", true); }
BENCHMARK(BM_TableWriteDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWriteThroughHelper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableReadFrozen)->Unit(benchmark::kMillisecond);

}  // namespace
