// Costs at the machine's boundary: a host-function call from a script (no
// arguments and eight), one event call from the host into a small handler, and
// running out a whole step budget. An empty script function call is the
// baseline the host-call figures compare with.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <memory>
#include <string>
#include <vector>

#include "vexa_script/host/script_host.hpp"

namespace {

using vexa_script::HostApi;
using vexa_script::ScriptError;
using vexa_script::ScriptHost;
using vexa_script::Value;


struct NullApi : HostApi {
  std::vector<std::string> functions() const override { return {"f"}; }
  std::expected<Value, std::string> call(uint32_t, std::span<const Value>) override {
    return std::expected<Value, std::string>(std::in_place);
  }
};

constexpr const char* loops = R"(
local function g() end
function baseline(n) for i = 1, n do g() end end
function none(n) for i = 1, n do f() end end
function eight(n) for i = 1, n do f(1, 2.5, true, 'text', nil, 6, 7, 8) end end
count = 0
function on_event(player, amount, name) if name == 'score' then count = count + amount end end
function spin() while true do end end
)";

struct Machine {
  std::unique_ptr<ScriptHost> host;
  int32_t chunk = 0;
  explicit Machine(uint64_t step_limit) {
    auto created = ScriptHost::create(step_limit, vexa_script::default_memory_limit, NullApi{});
    if (!created) std::abort();
    host = std::make_unique<ScriptHost>(std::move(*created));
    const auto loaded = host->load("bench", loops);
    if (!loaded) std::abort();
    chunk = *loaded;
  }
};

// A call that failed or found no function must not be timed as a host call.
bool ran(benchmark::State& state, const std::expected<bool, vexa_script::ScriptError>& outcome) {
  if (outcome && *outcome) return true;
  state.SkipWithError(outcome ? "no such function" : outcome.error().message().c_str());
  return false;
}

// Calls per iteration of the benchmark loop: the per-call time is the loop's
// time divided by this (items per second in the output).
void run_loop(benchmark::State& state, const char* function) {
  Machine machine(UINT64_MAX);
  const double calls = vexa_bench::smoke_run() ? 10 : 10000;
  const std::vector<Value> arguments{calls};
  for (auto _ : state) {
    if (!ran(state, machine.host->call_event(machine.chunk, function, arguments))) return;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(calls));
}

void BM_ScriptFunctionCallBaseline(benchmark::State& state) { run_loop(state, "baseline"); }
void BM_HostCallNoArguments(benchmark::State& state) { run_loop(state, "none"); }
void BM_HostCallEightArguments(benchmark::State& state) { run_loop(state, "eight"); }

void BM_EventCall(benchmark::State& state) {
  Machine machine(vexa_script::default_step_limit);
  const std::vector<Value> arguments{3.0, 10.0, "score"};
  for (auto _ : state) {
    if (!ran(state, machine.host->call_event(machine.chunk, "on_event", arguments))) return;
  }
}

void BM_FullStepBudget(benchmark::State& state) {
  Machine machine(vexa_bench::smoke_run() ? 1000 : vexa_script::default_step_limit);
  const auto expected = ScriptError::steps(machine.host->step_limit());
  for (auto _ : state) {
    auto outcome = machine.host->call_event(machine.chunk, "spin", {});
    if (outcome || outcome.error() != expected) {
      state.SkipWithError("spin did not end at the step limit");
      return;
    }
  }
}

BENCHMARK(BM_ScriptFunctionCallBaseline);
BENCHMARK(BM_HostCallNoArguments);
BENCHMARK(BM_HostCallEightArguments);
BENCHMARK(BM_EventCall);
BENCHMARK(BM_FullStepBudget)->Unit(benchmark::kMillisecond);

}  // namespace
