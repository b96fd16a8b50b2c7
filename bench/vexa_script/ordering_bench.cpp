// Orderings (<, <=, >, >=) in compiled loops, each beside the same loop with a
// constant operand or with no comparison, so that a row's ratio to its
// baseline comes from one run. Numbers should cost what the VM's own
// instruction costs; texts what the VM's text comparison costs.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <string>

#include "vexa_script/host/script_host.hpp"

namespace {

using vexa_script::HostApi;
using vexa_script::ScriptHost;
using vexa_script::Value;

// Offers an empty function list; call ignores its arguments and returns a default-constructed
// Value, so the ordering scripts run without host functions.
struct NullApi : HostApi {
  std::vector<std::string> functions() const override { return {}; }
  std::expected<Value, std::string> call(uint32_t, std::span<const Value>) override {
    return std::expected<Value, std::string>(std::in_place);
  }
};

// The constant baselines use the figures n takes in a full run: with n = 10,000,000, TwoLocals
// compares i against b = n / 2 = 5,000,000 and its _Constant twin against the literal 5000000, so
// both take the branch equally often.
struct Row {
  const char* name;
  // Table rows scale their outer loop so that each run makes about n comparisons: MaximumByGreater
  // makes n / 1000 passes of 999, ShortTexts n / 100 passes of 99.
  const char* body;  // the body of `function run(n)`
};

// Pairs: the loop with its ordering, then its baseline.
constexpr Row rows[] = {
    {"TwoLocals", "local b, c = n / 2, 0 for i = 1, n do if i < b then c += 1 end end return c"},
    {"TwoLocals_Constant", "local c = 0 for i = 1, n do if i < 5000000 then c += 1 end end return c"},
    {"WhileLess", "local i = 0 while i < n do i += 1 end return i"},
    {"WhileLess_Constant", "local i = 0 while i < 10000000 do i += 1 end return i"},
    {"Invariant", "local a, b, c = 1, 2, 0 for i = 1, n do if a < b then c += 1 end if b >= a then c += 1 end end "
                  "return c"},
    {"Invariant_None", "local c = 0 for i = 1, n do c += 1 c += 1 end return c"},
    {"StoredGreaterEqual", "local b, c = n / 2, 0 for i = 1, n do local v = i >= b if v then c += 1 end end return c"},
    {"StoredGreaterEqual_Constant",
     "local c = 0 for i = 1, n do local v = i >= 5000000 if v then c += 1 end end return c"},
    {"MaximumByGreater",
     "local t = table.create(1000, 0) for i = 1, 1000 do t[i] = (i * 7919) % 1000 end local m = 0 "
     "for k = 1, n / 1000 do m = t[1] for i = 2, 1000 do if t[i] > m then m = t[i] end end end return m"},
    {"MaximumByGreater_Constant",
     "local t = table.create(1000, 0) for i = 1, 1000 do t[i] = (i * 7919) % 1000 end local m = 0 "
     "for k = 1, n / 1000 do m = t[1] for i = 2, 1000 do if t[i] > 500 then m = t[i] end end end return m"},
    {"ShortTexts",
     "local t = {} for i = 1, 100 do t[i] = 'name' .. (i * 37 % 100) end local c = 0 "
     "for k = 1, n / 100 do for i = 2, 100 do if t[i - 1] < t[i] then c += 1 end end end return c"},
    {"ShortTexts_Constant",
     "local t = {} for i = 1, 100 do t[i] = 'name' .. (i * 37 % 100) end local c = 0 "
     "for k = 1, n / 100 do for i = 2, 100 do if t[i] < 'name50' then c += 1 end end end return c"},
    {"Texts82",
     "local t = {} for i = 1, 100 do t[i] = string.rep('x', 80) .. string.format('%02d', i * 37 % 100) end "
     "local c = 0 for k = 1, n / 100 do for i = 2, 100 do if t[i - 1] < t[i] then c += 1 end end end return c"},
    {"Texts82_None",
     "local t = {} for i = 1, 100 do t[i] = string.rep('x', 80) .. string.format('%02d', i * 37 % 100) end "
     "local c = 0 for k = 1, n / 100 do for i = 2, 100 do if t[i - 1] ~= t[i] then c += 1 end end end return c"},
};

// Two texts compared alternately, so that the compiler cannot hoist the
// comparison, each beside the same loop with `~=` (interned texts: one pointer
// comparison). `passes` scales the loop so that each row takes about as long.
struct TextPairRow {
  const char* name;
  // a and b are script expressions, evaluated once when the table T is built before the loop, not
  // literal texts.
  const char* a;
  const char* b;
  // Spliced verbatim as the loop's upper bound, so it may use n: "n / 10000" gives 1,000 passes at
  // the full n of 10,000,000.
  const char* passes;
};

// In each pair the texts have equal length and differ at one character, whose position sets how
// far a `<` must scan before it decides; Texts3MBDifferingAt2 differs at its second character, so
// despite its length it keeps all n passes.
constexpr TextPairRow text_pair_rows[] = {
    {"Texts82DifferingAtEnd", "string.rep('x', 81) .. 'a'", "string.rep('x', 81) .. 'b'", "n"},
    {"Texts200DifferingAt100", "string.rep('x', 99) .. 'a' .. string.rep('x', 100)",
     "string.rep('x', 99) .. 'b' .. string.rep('x', 100)", "n"},
    {"Texts1000DifferingAtEnd", "string.rep('x', 999) .. 'a'", "string.rep('x', 999) .. 'b'", "n / 10"},
    {"Texts64KiBDifferingAtEnd", "string.rep('x', 65535) .. 'a'", "string.rep('x', 65535) .. 'b'", "n / 100"},
    {"Texts3MBDifferingAtEnd", "string.rep('x', 2999999) .. 'a'", "string.rep('x', 2999999) .. 'b'", "n / 10000"},
    {"Texts3MBDifferingAt2", "'x' .. 'a' .. string.rep('x', 2999998)", "'x' .. 'b' .. string.rep('x', 2999998)", "n"},
};

// `1 + i % 2` and `2 - i % 2` give T[2], T[1] for odd i and T[1], T[2] for even i. With texts
// ending in 'a' and 'b', `<` is false on odd passes and true on even ones, so c counts half the
// passes, while `~=` counts them all.
std::string alternating(const TextPairRow& row, const char* operation) {
  return std::string("local T, c = {") + row.a + ", " + row.b + "}, 0 for i = 1, " + row.passes +
         " do if T[1 + i % 2] " + operation + " T[2 - i % 2] then c += 1 end end return c";
}

// The host is made and the body loaded once, outside the timed loop, so each iteration times one
// call of run; a load error skips the benchmark with the loader's message.
void run_row(benchmark::State& state, const std::string& body) {
  auto created = ScriptHost::create(UINT64_MAX, 1u << 30, NullApi{});
  ScriptHost host = std::move(*created);
  const std::string source = "function run(n) " + body + " end";
  auto chunk = host.load("ordering", source);
  if (!chunk) {
    state.SkipWithError(chunk.error().message().c_str());
    return;
  }
  // The n passed to run: 1,000 in a smoke run, otherwise 10,000,000.
  const Value passes(vexa_bench::smoke_run() ? 1000.0 : 10000000.0);
  for (auto _ : state) {
    auto outcome = host.call_event(*chunk, "run", std::span<const Value>(&passes, 1));
    if (!outcome) {
      state.SkipWithError(outcome.error().message().c_str());
      return;
    }
  }
}

// Runs during static initialisation, before main; the bool exists only so that the registration
// loops run then.
const bool registered = [] {
  for (const Row& row : rows) {
    benchmark::RegisterBenchmark((std::string("Ordering/") + row.name).c_str(), run_row, std::string(row.body))
        ->Unit(benchmark::kMillisecond);
  }
  for (const TextPairRow& row : text_pair_rows) {
    const std::string name = std::string("Ordering/") + row.name;
    // Each text pair yields two benchmarks with the same setup and pass count, differing only in
    // the operator.
    benchmark::RegisterBenchmark(name.c_str(), run_row, alternating(row, "<"))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "_None").c_str(), run_row, alternating(row, "~="))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
