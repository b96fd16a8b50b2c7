// How long one call of a hostile script runs before the machine stops it, under
// the game's limits (200,000 steps, 16 MiB), against the baseline of the same
// budget spent by `while true do end`. Every row should stay within a small
// multiple of the baseline: a script author must not be able to buy seconds of
// host time with one call. Ordinary workloads (limits raised) show that the
// charging costs plain scripts nothing noticeable.
//
// VEXA_HOSTILE_STEPS overrides the step budget of the hostile rows and the
// baseline alike (for measuring machines on which a row would run for hours).

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vexa_script/host/script_host.hpp"

namespace {

using vexa_script::HostApi;
using vexa_script::ScriptHost;
using vexa_script::Value;

struct NullApi : HostApi {
  std::vector<std::string> functions() const override { return {"f"}; }
  std::expected<Value, std::string> call(uint32_t, std::span<const Value>) override {
    return std::expected<Value, std::string>(std::in_place);
  }
};

uint64_t hostile_steps() {
  if (vexa_bench::smoke_run()) return 500;
  const char* text = std::getenv("VEXA_HOSTILE_STEPS");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : vexa_script::default_step_limit;
}

struct Row {
  const char* name;
  const char* body;  // the body of `function run()`
};

constexpr Row hostile_rows[] = {
    {"Baseline_EmptyLoop", "while true do end"},
    {"FormatLiteralText", "local fmt = string.rep('x', 4e6) while true do local r = fmt:format() end"},
    {"GsubBigReplacement", "local big = string.rep('b', 1e6) while true do local r = ('aaaa'):gsub('a', big) end"},
    {"SortLongTexts", "local t = table.create(200, string.rep('a', 1e6)) while true do table.sort(t) end"},
    {"SortDistinctLongTexts",
     "local base = string.rep('a', 4e4) local t = {} for i = 1, 200 do t[i] = base .. (i % 7) end "
     "while true do table.sort(t) end"},
    {"CreateEmptyTables", "while true do local t = table.create(100000) end"},
    {"CreateTablesManyLive",
     "local live = {} for i = 1, 100000 do live[i] = {} end while true do local t = table.create(100000) end"},
    {"FormatStarBig",
     "local big = string.rep('x', 1e6) while true do local r = string.format('%*%*%*%*', big, big, big, big) end"},
    {"FormatStringBig",
     "local big = string.rep('x', 1e6) while true do local r = string.format('%s%s%s%s', big, big, big, big) end"},
    {"SubOfBigText", "local s = string.rep('x', 3e6) while true do local r = s:sub(2) end"},
    {"ByteOfWholeText", "local s = string.rep('x', 7000) while true do local n = select('#', s:byte(1, -1)) end"},
    {"RepBig", "while true do local ok = pcall(string.rep, 'x', 20e6) end"},
    {"InterpolateBig", "local big = string.rep('x', 1e6) while true do local r = `{big}{big}{big}` end"},
    {"ConcatTableBig", "local t = table.create(8, string.rep('x', 1e6)) while true do local r = table.concat(t) end"},
    {"UnpackWide", "local t = table.create(7000, 1) while true do local n = select('#', table.unpack(t)) end"},
    {"BufferCreateBig", "while true do local b = buffer.create(4e6) end"},
    {"UpperBig", "local s = string.rep('x', 3e6) while true do local r = s:upper() end"},
    {"CompareLongTexts",
     "local a = string.rep('a', 4e6) local b = string.rep('a', 4e6 - 1) .. 'b' while true do local r = a < b end"},
    {"CompareHalfMegabyteTexts",
     "local a = string.rep('a', 5e5) local b = string.rep('a', 5e5 - 1) .. 'b' while true do local r = a < b end"},
    {"SubOfMegabyte", "local s = string.rep('x', 1e6) while true do local r = s:sub(2) end"},
    {"GsubMegabyteSubject", "local s = string.rep('a', 1e6) while true do local r = s:gsub('a', 'bb') end"},
    // Texts compared with operands that alternate, so that the compiler cannot
    // hoist the comparison; each operator that works on a whole text at once.
    {"CompareAlternatingTexts",
     "local a = string.rep('a', 3000000) local b = string.rep('a', 2999999) .. 'b' local t, i = {a, b}, 0 "
     "while true do i += 1 local _ = t[1 + i % 2] < t[2 - i % 2] end"},
    {"CompareAlternatingTextsLessEqual",
     "local a = string.rep('a', 3000000) local b = string.rep('a', 2999999) .. 'b' local t, i = {a, b}, 0 "
     "while true do i += 1 local _ = t[1 + i % 2] <= t[2 - i % 2] end"},
    {"EqualAlternatingTexts",
     "local a = string.rep('a', 3000000) local b = string.rep('a', 2999999) .. 'b' local t, i = {a, b}, 0 "
     "while true do i += 1 local _ = t[1 + i % 2] == t[2 - i % 2] end"},
    {"LengthOfBigText", "local a = string.rep('a', 3000000) while true do local _ = #a end"},
    {"ConcatManyParts",
     "local a = string.rep('a', 60000) while true do local r = a .. a .. a .. a .. a .. a .. a .. a .. a .. a end"},
    {"ConcatOfInterpolations", "local a = string.rep('a', 1e6) while true do local r = `{a}` .. `{a}` .. `{a}` end"},
    // Memory filled with live data: the catchable memory error must come first.
    {"SmallTablesToMemoryLimit",
     "while true do local t = {} "
     "pcall(function() local i = 0 while true do i += 1 t[i] = {1,2,3,4,5,6,7,8} end end) end"},
    {"TextKeysToMemoryLimit",
     "local k = string.rep('k', 64) while true do local t = {} "
     "pcall(function() local i = 0 while true do i += 1 t[k .. i] = i end end) end"},
    {"BuffersToMemoryLimit",
     "while true do local t = {} "
     "pcall(function() local i = 0 while true do i += 1 t[i] = buffer.create(100) end end) end"},
    {"InterpolationsToMemoryLimit",
     "local s = string.rep('x', 100) while true do local t = {} "
     "pcall(function() local i = 0 while true do i += 1 t[i] = `{s}{i}` end end) end"},
    {"CaughtErrors", "while true do pcall(error, 'x') end"},
    {"ClosureChainToMemoryLimit",
     "while true do pcall(function() local t for i = 1, 1e7 do local u = t t = function() return u end end end) end"},
};

// The script machine hashes a number key by its two 32-bit halves (the high
// one shifted left by one) mixed with rotations, with no seed. Doubles in
// [2^40, 2^40 + 2^20) are 2^40 + low * 2^-12 with a high half that does not
// change, so picking the low halves that hash to one slot of a 32,768-slot
// hash part gives keys that make one chain at every table size up to it.
uint32_t number_key_hash(uint32_t low, uint32_t high) {
  const auto rotate = [](uint32_t value, int by) { return (value << by) | (value >> (32 - by)); };
  low ^= high;
  high = rotate(high, 14);
  low -= high;
  high = rotate(high, 5);
  high ^= low;
  high -= rotate(low, 13);
  return high;
}

std::string colliding_number_keys_body() {
  constexpr uint32_t high_half = 0x42700000;  // of 2^40
  const int wanted = vexa_bench::smoke_run() ? 100 : 20000;
  std::string list;
  int found = 0;
  for (uint32_t low = 0; found < wanted; ++low) {
    if ((number_key_hash(low, high_half << 1) & 0x7fff) != 0) continue;
    list += (found++ > 0 ? "," : "") + std::to_string(low);
  }
  return "local lows = {" + list + "} while true do local t = {} for i = 1, #lows do t[2^40 + lows[i] * 2^-12] = true end end";
}

void run_hostile(benchmark::State& state, const char* body) {
  auto created = ScriptHost::create(hostile_steps(), vexa_script::default_memory_limit, NullApi{});
  if (!created) {
    state.SkipWithError("no machine");
    return;
  }
  ScriptHost host = std::move(*created);
  const std::string source = std::string("function run() ") + body + " end";
  auto chunk = host.load("hostile", source);
  if (!chunk) {
    state.SkipWithError(chunk.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto outcome = host.call_event(*chunk, "run", {});
    if (outcome) {
      state.SkipWithError("the hostile call ended normally");
      return;
    }
    benchmark::DoNotOptimize(outcome);
  }
}

// Ordinary programs with the limits raised: the charging must not slow them.
constexpr Row ordinary_rows[] = {
    {"TightLoop", "local s = 0 for i = 1, 3000000 do s = s + i % 7 end"},
    {"NBody",
     "local bodies = {} for i = 1, 5 do bodies[i] = {x = i, y = i * 2, z = i * 3, vx = 0, vy = 0, vz = 0, mass = i} end "
     "for _ = 1, 20000 do "
     "  for i = 1, #bodies do local bi = bodies[i] "
     "    for j = i + 1, #bodies do local bj = bodies[j] "
     "      local dx, dy, dz = bi.x - bj.x, bi.y - bj.y, bi.z - bj.z "
     "      local d2 = dx * dx + dy * dy + dz * dz + 0.01 local mag = 0.01 / (d2 * math.sqrt(d2)) "
     "      bi.vx = bi.vx - dx * bj.mass * mag bj.vx = bj.vx + dx * bi.mass * mag "
     "      bi.vy = bi.vy - dy * bj.mass * mag bj.vy = bj.vy + dy * bi.mass * mag "
     "      bi.vz = bi.vz - dz * bj.mass * mag bj.vz = bj.vz + dz * bi.mass * mag end end "
     "  for _, b in ipairs(bodies) do b.x = b.x + 0.01 * b.vx b.y = b.y + 0.01 * b.vy b.z = b.z + 0.01 * b.vz end "
     "end"},
    {"Objects",
     "local Point = {} Point.__index = Point "
     "function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end "
     "function Point:len() return math.sqrt(self.x * self.x + self.y * self.y) end "
     "local s = 0 for i = 1, 200000 do s = s + Point.new(i, 1):len() end"},
    {"TextComparisons",
     "local names = {} for i = 1, 2000 do names[i] = 'name' .. (i * 7919 % 2000) end local n = 0 "
     "for _ = 1, 100 do for i = 2, #names do if names[i - 1] < names[i] then n = n + 1 end end end"},
    {"NumberComparisons",
     "local n, x, y = 0, 0, 0 "
     "for i = 1, 1000000 do x = i % 13 y = i % 7 if x < y then n = n + 1 elseif x >= y then n = n - 1 end end"},
    {"TextWork",
     "local parts = {} for i = 1, 20000 do parts[#parts + 1] = string.format('%d:%s', i, ('v' .. i):upper()) end "
     "local joined = table.concat(parts, ',') local n = 0 for w in joined:gmatch('[^,]+') do n = n + #w end "
     "local s = joined:gsub('V', 'w') table.sort(parts)"},
};

void run_ordinary(benchmark::State& state, const char* body) {
  auto created = ScriptHost::create(UINT64_MAX, 1u << 30, NullApi{});
  ScriptHost host = std::move(*created);
  const std::string source = std::string("function run() ") + body + " end";
  auto chunk = host.load("ordinary", source);
  if (!chunk) {
    state.SkipWithError(chunk.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto outcome = host.call_event(*chunk, "run", {});
    if (!outcome) {
      state.SkipWithError(outcome.error().message().c_str());
      return;
    }
  }
}

const bool registered = [] {
  for (const Row& row : hostile_rows) {
    benchmark::RegisterBenchmark((std::string("Hostile/") + row.name).c_str(), run_hostile, row.body)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  // After the fixed rows, so that finding the keys does not delay them.
  benchmark::RegisterBenchmark("Hostile/CollidingNumberKeys", [](benchmark::State& state) {
    static const std::string body = colliding_number_keys_body();
    run_hostile(state, body.c_str());
  })->Unit(benchmark::kMillisecond)->Iterations(1);
  for (const Row& row : ordinary_rows) {
    benchmark::RegisterBenchmark((std::string("Ordinary/") + row.name).c_str(), run_ordinary, row.body)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
