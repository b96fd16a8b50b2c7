// The script machine's speed on five kinds of work (n-body, closures and tables,
// vectors, bit32, strings), each run through the machine with its limits raised,
// against the plain `lua5.1` interpreter running the same kernel written for Lua
// 5.1 in the same run. The interpreter runs as a child process and times the
// kernel itself (os.clock), so its start-up is not counted; when `lua5.1` is not
// installed its baselines are skipped. Vectors and bit32 have no Lua 5.1 form:
// their baseline is the same arithmetic on plain numbers (SHA-512 on bit32 has
// none), which BM_MachineOnNumbers also runs in the machine.
// VEXA_BENCH_SMOKE=1 shrinks every input so the smoke run stays fast.
#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "vexa_script/host/script_host.hpp"
#include "vexa_script/luau/compile.hpp"
#include "vexa_script/shim/allocator.hpp"
#include "vexa_script/shim/sandbox.hpp"
#include "vexa_script/shim/script_record.hpp"
#include "vexa_script/shim/step_counter.hpp"

#include "nbody_kernels.hpp"
#include "script_kernels.hpp"
#include "step_model.hpp"

namespace {

using vexa_script::HostApi;
using vexa_script::ScriptHost;
using vexa_script::Value;


struct NoApi : HostApi {
  std::vector<std::string> functions() const override { return {}; }
  std::expected<Value, std::string> call(uint32_t, std::span<const Value>) override {
    return std::unexpected(std::string("no host functions"));
  }
};

const std::string nbody_luau =
    vexa_script::bench::nbody_source(vexa_script::bench::nbody_luau_kernel, "function run(steps: number)");

const std::string nbody_lua51 =
    vexa_script::bench::nbody_source(vexa_script::bench::nbody_lua51_kernel, "function run(steps)");

// Closures made and called, small tables built and read: the shape of event
// handlers. Valid Lua 5.1 and Luau alike.
constexpr const char* closures_kernel = R"(
local function make_counter(start)
    local count = start
    return function(by) count = count + by return count end
end
function run(n)
    local total = 0
    for i = 1, n do
        local counters = {}
        for k = 1, 8 do counters[k] = make_counter(k) end
        local record = { hits = 0, misses = 0, names = {} }
        for k = 1, 8 do
            local value = counters[k](i % 5)
            if value % 2 == 0 then record.hits = record.hits + 1 else record.misses = record.misses + 1 end
            record.names[k] = value
        end
        total = total + record.hits * 3 + record.misses + record.names[8]
    end
    return total
end
)";

constexpr const char* vector_luau = R"(
function run(n: number)
    local position = vector.create(0, 0, 0)
    local velocity = vector.create(1, 0.5, -0.25)
    local gravity = vector.create(0, -9.8, 0)
    local dt = 1 / 60
    local travelled = 0
    for i = 1, n do
        velocity = velocity + gravity * dt
        position = position + velocity * dt
        if position.y < 0 then
            position = vector.create(position.x, 0, position.z)
            velocity = vector.create(velocity.x, -velocity.y * 0.5, velocity.z)
        end
        travelled = travelled + vector.magnitude(velocity * dt) + vector.dot(velocity, gravity) * 0
    end
    return travelled + position.x
end
)";

// The same motion on three plain numbers per vector.
constexpr const char* vector_lua51 = R"(
function run(n)
    local px, py, pz = 0, 0, 0
    local vx, vy, vz = 1, 0.5, -0.25
    local gx, gy, gz = 0, -9.8, 0
    local dt = 1 / 60
    local travelled = 0
    for i = 1, n do
        vx, vy, vz = vx + gx * dt, vy + gy * dt, vz + gz * dt
        px, py, pz = px + vx * dt, py + vy * dt, pz + vz * dt
        if py < 0 then
            py = 0
            vy = -vy * 0.5
        end
        local sx, sy, sz = vx * dt, vy * dt, vz * dt
        travelled = travelled + math.sqrt(sx * sx + sy * sy + sz * sz) + (vx * gx + vy * gy + vz * gz) * 0
    end
    return travelled + px
end
)";

constexpr const char* bit32_luau = R"(
function run(n: number)
    local hash = 2166136261
    for i = 1, n do
        hash = bit32.bxor(hash, bit32.band(i, 255))
        hash = bit32.band(hash * 16777619, 0xFFFFFFFF)
        hash = bit32.bor(bit32.lshift(hash, 3), bit32.rshift(hash, 29))
        if bit32.btest(hash, 1) then hash = bit32.bnot(hash) end
    end
    return hash
end
)";

// The same mixing with arithmetic on integers below 2^32 (not the same hash:
// Lua 5.1 has no bit operations; the kernel has the same shape of work).
constexpr const char* bit32_lua51 = R"(
function run(n)
    local hash = 2166136261
    local floor = math.floor
    for i = 1, n do
        hash = (hash + i % 256) % 4294967296
        hash = (hash * 16777619) % 4294967296
        hash = (hash * 8) % 4294967296 + floor(hash / 536870912)
        if hash % 2 == 1 then hash = 4294967295 - hash end
    end
    return hash
end
)";

// Formatting, joining, searching and cutting texts. Valid Lua 5.1 and Luau alike.
constexpr const char* string_kernel = R"(
function run(n)
    local total = 0
    local parts = {}
    for i = 1, n do
        local line = string.format("player %d scored %d points", i, i * 7 % 100)
        local name = string.sub(line, 1, 6) .. "_" .. i
        local first, last = string.find(line, "scored")
        local upper = string.upper(name)
        local score = tonumber(string.match(line, "(%d+) points"))
        parts[i % 16 + 1] = upper
        total = total + #line + (first or 0) + (last or 0) + score + string.byte(upper, 1)
        if i % 16 == 0 then total = total + #table.concat(parts, ",") end
    end
    return total
end
)";

struct Workload {
  const char* name;
  const char* machine_source;
  const char* lua51_source;
  double size;
  double smoke_size;
  // The same maths on plain numbers, run in the machine too (vector and
  // bit32 kernels): what the kernel's own values cost there.
  const char* numbers_source = nullptr;
};

const Workload workloads[] = {
    {"nbody", nbody_luau.c_str(), nbody_lua51.c_str(), 100000, 100},
    // Against n-body on plain numbers.
    {"nbody_vector", vexa_script::bench::nbody_vector_kernel, nbody_lua51.c_str(), 100000, 100, nbody_luau.c_str()},
    {"closures_tables", closures_kernel, closures_kernel, 100000, 100},
    {"vector", vector_luau, vector_lua51, 2000000, 1000, vector_lua51},
    {"bit32", bit32_luau, bit32_lua51, 2000000, 1000, bit32_lua51},
    {"string", string_kernel, string_kernel, 200000, 100},
    {"base64", vexa_script::bench::base64_kernel, vexa_script::bench::base64_kernel, 300000, 300},
    // No bit operations in Lua 5.1, and the shape needs 64-bit words: no baseline.
    {"sha512", vexa_script::bench::sha512_kernel, nullptr, 400, 2},
    {"mesh_scalar", vexa_script::bench::mesh_scalar_kernel, vexa_script::bench::mesh_scalar_kernel, 300, 10},
    // Against the same normals on plain numbers.
    {"mesh_vector", vexa_script::bench::mesh_vector_kernel, vexa_script::bench::mesh_scalar_kernel, 300, 10,
     vexa_script::bench::mesh_scalar_kernel},
};

double workload_size(const Workload& workload) { return vexa_bench::smoke_run() ? workload.smoke_size : workload.size; }

void run_in_machine(benchmark::State& state, const Workload& workload, const char* source) {
  auto host = ScriptHost::create(UINT64_MAX, 512u * 1024u * 1024u, NoApi{});
  if (!host) {
    state.SkipWithError("no machine");
    return;
  }
  auto chunk = host->load(workload.name, source);
  if (!chunk) {
    state.SkipWithError(chunk.error().message().c_str());
    return;
  }
  const std::vector<Value> arguments{workload_size(workload)};
  for (auto _ : state) {
    auto outcome = host->call_event(*chunk, "run", arguments);
    if (!outcome || !*outcome) {
      state.SkipWithError(outcome ? "no run function" : outcome.error().message().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(workload_size(workload)));
}

void BM_Machine(benchmark::State& state, const Workload& workload) {
  run_in_machine(state, workload, workload.machine_source);
}

void BM_MachineOnNumbers(benchmark::State& state, const Workload& workload) {
  run_in_machine(state, workload, workload.numbers_source);
}

// One run of the kernel in a fresh `lua5.1`, which reports the kernel's own
// time; that time is the iteration's.
void BM_PlainLua51(benchmark::State& state, const Workload& workload) {
  if (std::system("command -v lua5.1 >/dev/null 2>&1") != 0) {
    state.SkipWithError("lua5.1 is not installed");
    return;
  }
  const auto path = std::filesystem::temp_directory_path() /
                    ("vexa_engine_speed_" + std::to_string(::getpid()) + "_" + workload.name + ".lua");
  {
    std::ofstream file(path);
    file << workload.lua51_source << "\nlocal started = os.clock()\nrun(" << workload_size(workload)
         << ")\nio.write(string.format('%.9f', os.clock() - started))\n";
  }
  const std::string command = "lua5.1 " + path.string();
  for (auto _ : state) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    char text[64] = {};
    if (!pipe || std::fgets(text, sizeof text, pipe.get()) == nullptr) {
      state.SkipWithError("lua5.1 failed");
      break;
    }
    state.SetIterationTime(std::strtod(text, nullptr));
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(workload_size(workload)));
}

// Why traces of a workload were not compiled: the compiler's abort reasons,
// counted, in a machine set up like the host's but with the compiler's own
// module kept (it is reachable only from here). Written to stderr once per
// workload; the benchmark's time is not a figure of interest.
constexpr const char* abort_counter = R"(
local attach, traceerr, counts = ...
local names = {}
for _, library in ipairs({"math", "string", "table", "bit32", "vector", "buffer", "utf8"}) do
    -- math.nan cannot be a key
    for name, value in pairs(_G[library]) do if value == value then names[value] = library .. "." .. name end end
end
for name, value in pairs(_G) do if type(value) == "function" then names[value] = name end end
attach(function(what, tr, func, pc, code, info)
    if what ~= "abort" then return end
    local text = traceerr[code] or tostring(code)
    if type(info) == "function" then info = names[info] or tostring(info) end
    if string.find(text, "%%") then text = string.format(text, tostring(info)) end
    counts[text] = (counts[text] or 0) + 1
end, "trace")
)";

constexpr const char* vmdef_path = "/usr/share/luajit-2.1.0-beta3/jit/vmdef.lua";

// With `compiler` off the same machine runs every workload in the interpreter:
// what code costs where traces abort (or on a VM without the compiler).
void diagnostic_machine(benchmark::State& state, const Workload& workload, bool compiler) {
  VexaScript record;
  record.memory_limit = 512u * 1024u * 1024u;
  record.step_limit = UINT64_MAX;
  record.state = lua_newstate(vexa_script::shim::allocate, &record);
  lua_State* L = record.state;
  vexa_script::shim::SetupArguments setup{nullptr, 0};
  auto translated = vexa_script::luau::compile(workload.machine_source, workload.name);
  if (lua_cpcall(L, vexa_script::shim::setup_sandbox, &setup) != 0 || !translated ||
      luaL_loadfile(L, vmdef_path) != 0 || lua_pcall(L, 0, 1, 0) != 0 || !lua_istable(L, -1)) {
    state.SkipWithError("no diagnostic machine (is the compiler's vmdef.lua installed?)");
    lua_close(L);
    return;
  }
  const int vmdef = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const int loaded = lua_gettop(L);
  lua_newtable(L);
  const int counts = lua_gettop(L);
  luaL_loadstring(L, abort_counter);
  lua_getfield(L, loaded, "jit");
  lua_getfield(L, -1, "attach");
  lua_remove(L, -2);
  lua_getfield(L, vmdef, "traceerr");
  lua_pushvalue(L, counts);
  if (lua_pcall(L, 3, 0, 0) != 0) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  if (!compiler) luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  lua_State* thread = lua_newthread(L);
  vexa_script::shim::sandbox_thread(L, thread);
  if (luaL_loadbuffer(thread, translated->data(), translated->size(), workload.name) != 0 ||
      lua_pcall(thread, 0, 0, 0) != 0) {
    state.SkipWithError(lua_tostring(thread, -1));
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    vexa_script::shim::begin_run(record, thread);
    lua_getfield(thread, LUA_GLOBALSINDEX, "run");
    lua_pushnumber(thread, workload_size(workload));
    if (lua_pcall(thread, 1, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(thread, -1));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(workload_size(workload)));
  if (!compiler) {
    lua_close(L);
    return;
  }
  std::fprintf(stderr, "trace aborts in %s:\n", workload.name);
  lua_pushnil(L);
  while (lua_next(L, counts) != 0) {
    std::fprintf(stderr, "  %6d  %s\n", static_cast<int>(lua_tonumber(L, -1)), lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  lua_close(L);
}

// The machine's step count of one run(n) at the smoke size against the count
// of step_model.hpp for the same emitted code: counters "steps", "model" and
// their "ratio".
void BM_Steps(benchmark::State& state, const Workload& workload) {
  if (std::system("command -v lua5.1 >/dev/null 2>&1") != 0) {
    state.SkipWithError("lua5.1 is not installed");
    return;
  }
  auto translated = vexa_script::luau::compile(workload.machine_source, workload.name);
  if (!translated) {
    state.SkipWithError("the kernel does not compile");
    return;
  }
  const auto folder = std::filesystem::temp_directory_path();
  const std::string stem = "vexa_steps_" + std::to_string(::getpid()) + "_" + workload.name;
  const auto emitted = folder / (stem + ".lua");
  const auto model = folder / (stem + "_model.lua");
  std::ofstream(emitted) << *translated;
  std::ofstream(model) << vexa_script::bench::step_model_script;
  VexaScript record;
  record.memory_limit = 512u * 1024u * 1024u;
  record.step_limit = UINT64_MAX;
  record.state = lua_newstate(vexa_script::shim::allocate, &record);
  lua_State* L = record.state;
  vexa_script::shim::SetupArguments setup{nullptr, 0};
  lua_cpcall(L, vexa_script::shim::setup_sandbox, &setup);
  lua_State* thread = lua_newthread(L);
  vexa_script::shim::sandbox_thread(L, thread);
  double steps = 0;
  double modelled = 0;
  for (auto _ : state) {
    if (luaL_loadbuffer(thread, translated->data(), translated->size(), workload.name) != 0 ||
        lua_pcall(thread, 0, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(thread, -1));
      break;
    }
    vexa_script::shim::begin_run(record, thread);
    lua_getfield(thread, LUA_GLOBALSINDEX, "run");
    lua_pushnumber(thread, workload.smoke_size);
    if (lua_pcall(thread, 1, 0, 0) != 0) {
      state.SkipWithError(lua_tostring(thread, -1));
      break;
    }
    steps = static_cast<double>(vexa_script::shim::steps_used(record, thread));
    const std::string command = "lua5.1 " + model.string() + " " + emitted.string() + " " +
                                std::to_string(static_cast<int64_t>(workload.smoke_size));
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    char text[128] = {};
    if (!pipe || std::fgets(text, sizeof text, pipe.get()) == nullptr) {
      state.SkipWithError("the step model failed");
      break;
    }
    modelled = std::strtod(text, nullptr);
  }
  lua_close(L);
  std::filesystem::remove(emitted);
  std::filesystem::remove(model);
  state.counters["steps"] = steps;
  state.counters["model"] = modelled;
  state.counters["ratio"] = modelled > 0 ? steps / modelled : 0;
}

void BM_TraceAborts(benchmark::State& state, const Workload& workload) { diagnostic_machine(state, workload, true); }
void BM_Interpreter(benchmark::State& state, const Workload& workload) { diagnostic_machine(state, workload, false); }

const bool registered = [] {
  for (const Workload& workload : workloads) {
    if (workload.lua51_source != nullptr) {
      benchmark::RegisterBenchmark((std::string("BM_PlainLua51/") + workload.name).c_str(), BM_PlainLua51, workload)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((std::string("BM_Machine/") + workload.name).c_str(), BM_Machine, workload)
        ->Unit(benchmark::kMillisecond);
    if (workload.numbers_source != nullptr) {
      benchmark::RegisterBenchmark((std::string("BM_MachineOnNumbers/") + workload.name).c_str(), BM_MachineOnNumbers,
                                   workload)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const Workload& workload : workloads) {
    benchmark::RegisterBenchmark((std::string("BM_Steps/") + workload.name).c_str(), BM_Steps, workload)->Iterations(1);
  }
  for (const Workload& workload : workloads) {
    benchmark::RegisterBenchmark((std::string("BM_TraceAborts/") + workload.name).c_str(), BM_TraceAborts, workload)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_Interpreter/") + workload.name).c_str(), BM_Interpreter, workload)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
