// Hostile scripts under the game's limits. Each row runs in a child process (a
// row that ran away must fail the test, not hang or crash the test run) and
// must end with its stated outcome soon; the machine must work afterwards, and
// unloading must give back all the memory the row took.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "../host/script_harness.hpp"
#include "vexa_script/shim/close_machine.hpp"
#include "vexa_script/shim/step_counter.hpp"
#include "vexa_script/shim/vexa_script.h"

namespace vexa_script {
namespace {

// Only a guard against a row that never ends (an uncharged loop): once
// charged, a row ends within a small multiple of an empty loop's budget, tens
// of milliseconds in a sanitised debug build, but a loaded CI machine can
// stretch that many times over, so the guard stays far from any real run.
constexpr unsigned row_seconds = 300;

// The VM's scratch buffer for joining texts shrinks by halves at each full
// collection until it is at most this size, so where it settles depends on how
// big it once grew: that is not memory the chunk kept.
constexpr uint64_t scratch_slack = 64;

struct HostileRow {
  const char* name;
  const char* body;  // of `function run()`
  int outcome;       // result code of the call
  // Near the memory limit full collections are paid for in steps, so a row
  // that fills memory may run out of either.
  bool either_limit = false;
  const char* error_text = nullptr;  // must appear in the error, when given
};

constexpr const char* c_stack = "C stack overflow";

const HostileRow hostile_rows[] = {
    {"format of a long literal text", "local fmt = string.rep('x', 4e6) while true do local r = fmt:format() end",
     VEXA_STEP_LIMIT},
    {"gsub with a big replacement", "local big = string.rep('b', 1e6) while true do local r = ('aaaa'):gsub('a', big) end",
     VEXA_STEP_LIMIT},
    {"sorting long equal texts", "local t = table.create(200, string.rep('a', 1e6)) while true do table.sort(t) end",
     VEXA_STEP_LIMIT},
    {"creating empty tables", "while true do local t = table.create(100000) end", VEXA_STEP_LIMIT},
    {"creating tables with many live",
     "local live = {} for i = 1, 100000 do live[i] = {} end while true do local t = table.create(100000) end",
     VEXA_STEP_LIMIT},
    {"format %* of big texts",
     "local big = string.rep('x', 1e6) while true do local r = string.format('%*%*%*%*', big, big, big, big) end",
     VEXA_STEP_LIMIT},
    {"format %s of big texts",
     "local big = string.rep('x', 1e6) while true do local r = string.format('%s%s%s%s', big, big, big, big) end",
     VEXA_STEP_LIMIT},
    {"sub of a big text", "local s = string.rep('x', 3e6) while true do local r = s:sub(2) end", VEXA_STEP_LIMIT},
    {"byte of a whole text", "local s = string.rep('x', 7000) while true do local n = select('#', s:byte(1, -1)) end",
     VEXA_STEP_LIMIT},
    {"interpolating big texts", "local big = string.rep('x', 1e6) while true do local r = `{big}{big}{big}` end",
     VEXA_STEP_LIMIT},
    {"upper of a big text", "local s = string.rep('x', 3e6) while true do local r = s:upper() end", VEXA_STEP_LIMIT},
    {"big buffers", "while true do local b = buffer.create(4e6) end", VEXA_STEP_LIMIT},
    {"a caught memory failure in a loop", "while true do pcall(string.rep, 'x', 20e6) end", VEXA_STEP_LIMIT},
    {"a text beyond the memory limit", "local s = string.rep('x', 20e6)", VEXA_MEMORY_LIMIT},
    {"a table beyond the memory limit", "local t = table.create(1e9)", VEXA_MEMORY_LIMIT},
    {"closures up to the memory limit",
     "local t for i = 1, 1e7 do local u = t t = function() return u end end", VEXA_MEMORY_LIMIT, true},
    {"tables up to the memory limit", "local t = {} for i = 1, 1e7 do t[i] = {} end", VEXA_MEMORY_LIMIT, true},
    {"one big table up to the memory limit", "local t = {} for i = 1, 1e7 do t[i] = i end", VEXA_MEMORY_LIMIT, true},
    // Memory filled with live data meets the memory error, which the script
    // catches, before its step limit.
    {"small tables until memory runs out",
     "local t = {} local ok, m = pcall(function() local i = 0 while true do i += 1 t[i] = {1,2,3,4,5,6,7,8} end end) "
     "t = nil if ok or m ~= 'not enough memory' then error(m) end",
     VEXA_OK},
    {"text keys until memory runs out",
     "local t, k = {}, string.rep('k', 64) "
     "local ok, m = pcall(function() local i = 0 while true do i += 1 t[k .. i] = i end end) "
     "t = nil if ok or m ~= 'not enough memory' then error(m) end",
     VEXA_OK},
    {"buffers until memory runs out",
     "local t = {} local ok, m = pcall(function() local i = 0 while true do i += 1 t[i] = buffer.create(100) end end) "
     "t = nil if ok or m ~= 'not enough memory' then error(m) end",
     VEXA_OK},
    {"interpolations until memory runs out",
     "local t, s = {}, string.rep('x', 100) "
     "local ok, m = pcall(function() local i = 0 while true do i += 1 t[i] = `{s}{i}` end end) "
     "t = nil if ok or m ~= 'not enough memory' then error(m) end",
     VEXA_OK},
    // Recursion through the machine's C functions ends on the C stack guard.
    {"__concat recursion",
     "local t = setmetatable({}, {__concat = function(a, b) return a .. b end}) local _ = t .. t", VEXA_RUNTIME_ERROR,
     false, c_stack},
    {"gsub callback calling gsub",
     "local function f(s) return (s:gsub('.', f)) end f('ab')", VEXA_RUNTIME_ERROR, false, c_stack},
    {"gsub table replacement with a recursing __index",
     "local t t = setmetatable({}, {__index = function(_, k) return (k:gsub('.', t)) end}) local _ = ('a'):gsub('.', t)",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"__tostring through format %*",
     "local t t = setmetatable({}, {__tostring = function() return string.format('%*', t) end}) tostring(t)",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"__tostring through interpolation",
     "local t t = setmetatable({}, {__tostring = function() return `{t}` end}) tostring(t)", VEXA_RUNTIME_ERROR,
     false, c_stack},
    {"__len recursion", "local t t = setmetatable({}, {__len = function() return #t end}) local _ = #t",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"__lt recursion in sort",
     "local mt = {} mt.__lt = function(a, b) table.sort({a, b}) return true end "
     "table.sort({setmetatable({}, mt), setmetatable({}, mt)})",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"sort order recursion", "local function order(a, b) table.sort({1, 2}, order) return a < b end table.sort({1, 2}, order)",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"__eq recursion in find",
     "local mt = {} mt.__eq = function(a, b) return table.find({a}, b) ~= nil end "
     "local _ = table.find({setmetatable({}, mt)}, setmetatable({}, mt))",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"foreach recursion", "local function f() table.foreach({1}, f) end f()", VEXA_RUNTIME_ERROR, false, c_stack},
    {"__iter recursion",
     "local t t = setmetatable({}, {__iter = function() for _ in t do end end}) for _ in t do end",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"__idiv recursion", "local t t = setmetatable({}, {__idiv = function(a, b) return a // b end}) local _ = t // 1",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"frozen table's own __index recursion",
     "local t t = table.freeze(setmetatable({}, {__index = function(_, k) return t[k] end})) local _ = t.x",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"vector next to a table's __mod recursion",
     "local t t = setmetatable({}, {__mod = function(a, b) return vector.create(1, 2, 3) % t end}) "
     "local _ = vector.create(1, 2, 3) % t",
     VEXA_RUNTIME_ERROR, false, c_stack},
    {"xpcall handler recursion", "local function f() xpcall(error, f) end f()", VEXA_OK},
};

// The VM sizes some tables of its own once (its stacks, string table) on the
// first run of a kind; that growth stays small and does not repeat.
constexpr uint64_t one_time_growth = 16 * 1024;

// One full round of a row: load, the hostile call, the chunk and a new one
// still working, both unloaded. Answers what failed, empty when nothing did.
std::string run_round(VexaScript* machine, const HostileRow& row, double& seconds) {
  const auto load = [&](const std::string& source, int32_t& reference) {
    char* error = nullptr;
    const int code = vexa_script_load(machine, "row", source.data(), source.size(), &reference, &error);
    vexa_script_free_string(error);
    return code;
  };
  std::string error_text;
  const auto call = [&](int32_t reference, const char* name) {
    char* error = nullptr;
    const int code = vexa_script_call(machine, reference, name, nullptr, 0, &error);
    error_text = error != nullptr ? error : "";
    vexa_script_free_string(error);
    return code;
  };
  const std::string innocent = "function work() local t = {} for i = 1, 1000 do t[i] = tostring(i) end end";
  int32_t chunk = 0;
  if (load(std::string("function run() ") + row.body + " end " + innocent, chunk) != VEXA_OK) {
    return "the row did not load; ";
  }
  const auto began = std::chrono::steady_clock::now();
  const int outcome = call(chunk, "run");
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::string failures;
  const bool expected = outcome == row.outcome || (row.either_limit && outcome == VEXA_STEP_LIMIT);
  if (!expected) failures += "outcome " + std::to_string(outcome) + " (" + error_text + "); ";
  if (row.error_text != nullptr && error_text.find(row.error_text) == std::string::npos) {
    failures += "error '" + error_text + "'; ";
  }
  if (call(chunk, "work") != VEXA_OK) failures += "the chunk does not work afterwards; ";
  int32_t fresh = 0;
  if (load(innocent, fresh) != VEXA_OK || call(fresh, "work") != VEXA_OK) failures += "a new chunk fails; ";
  vexa_script_unload(machine, fresh);
  vexa_script_unload(machine, chunk);
  return failures;
}

// The row runs four times on one machine: after the fourth round the memory
// must be what it was after the third (the first two may size the VM's own
// tables, and a row that fills memory unpaid loops often enough that the third
// may compile its loop).
std::string check_row(const HostileRow& row) {
  VexaScript* machine = vexa_script_new(nullptr, default_memory_limit, default_step_limit, nullptr, 0);
  if (machine == nullptr) return "no machine";
  const uint64_t empty = vexa_script_memory_used(machine);
  double seconds = 0;
  std::string failures = run_round(machine, row, seconds);
  failures += run_round(machine, row, seconds);
  const uint64_t two_rounds = vexa_script_memory_used(machine);
  if (two_rounds > empty + one_time_growth) {
    failures += "two rounds kept " + std::to_string(two_rounds - empty) + " bytes; ";
  }
  failures += run_round(machine, row, seconds);
  const uint64_t start = vexa_script_memory_used(machine);
  if (start > empty + one_time_growth) failures += "three rounds kept " + std::to_string(start - empty) + " bytes; ";
  failures += run_round(machine, row, seconds);
  const uint64_t end = vexa_script_memory_used(machine);
  if (end < start || end > start + scratch_slack) {
    failures += "memory " + std::to_string(start) + " -> " + std::to_string(end) + "; ";
  }
  std::fprintf(stderr, "%s: %.3f s\n", row.name, seconds);
  vexa_script_free(machine);
  return failures;
}

// Runs `check` in a child process; answers its report, or what killed it.
template <typename Check>
std::string in_child(Check check) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    alarm(row_seconds);
    const std::string report = check();
    const ssize_t written = write(pipe_ends[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string report;
  char chunk[256];
  for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return report;
}

TEST(HostileScripts, EndWithTheirOutcomeAndLeaveTheMachineWhole) {
  for (const HostileRow& row : hostile_rows) {
    EXPECT_EQ(in_child([&] { return check_row(row); }), "") << row.name;
  }
}

// A closure whose upvalues the limit refused is freed by the VM at a smaller
// size than it was made at; the count must still come back to zero.
TEST(HostileScripts, ClosingAfterCaughtMemoryFailuresReturnsEveryByte) {
  const std::string report = in_child([] {
    VexaScript* machine = vexa_script_new(nullptr, default_memory_limit, 100'000'000, nullptr, 0);
    const char* source =
        "pcall(function() local t for i = 1, 1e7 do local u = t t = function() return u end end end)";
    int32_t reference = 0;
    char* error = nullptr;
    const int code = vexa_script_load(machine, "closures", source, std::strlen(source), &reference, &error);
    vexa_script_free_string(error);
    const uint64_t left = shim::close_machine(machine);
    if (code != VEXA_OK) return "outcome " + std::to_string(code);
    return left == 0 ? std::string() : std::to_string(left) + " bytes still counted";
  });
  EXPECT_EQ(report, "");
}

// The limit refuses memory while a compiled loop makes tables and texts: the
// memory error must be caught where the script catches it, or end the run, and
// the machine goes on working. A small machine gets there within few steps.
TEST(HostileScripts, MemoryRefusedToCompiledCodeIsAnOrdinaryMemoryError) {
  const std::string report = in_child([] {
    VexaScript* machine = vexa_script_new(nullptr, 1024 * 1024, 20000, nullptr, 0);
    const char* source =
        "function caught(s) local t = {} "
        "  local ok, message = pcall(function() for i = 1, 1e6 do t[i] = {i, s .. i} end end) return ok, message "
        "end "
        "function uncaught(s) local t = {} for i = 1, 1e6 do t[i] = {i, s .. i} end end "
        "function work() local t = {} for i = 1, 100 do t[i] = tostring(i) end end";
    int32_t chunk = 0;
    char* error = nullptr;
    std::string failures;
    if (vexa_script_load(machine, "compiled", source, std::strlen(source), &chunk, &error) != VEXA_OK) {
      failures = "the chunk did not load; ";
    }
    vexa_script_free_string(error);
    VexaValue text{};
    text.type = VEXA_VALUE_STRING;
    text.text = "key";
    text.length = 3;
    const std::pair<const char*, int> calls[] = {{"caught", VEXA_OK}, {"uncaught", VEXA_MEMORY_LIMIT}, {"caught", VEXA_OK}};
    for (const auto& [name, expected] : calls) {
      error = nullptr;
      const int code = vexa_script_call(machine, chunk, name, &text, 1, &error);
      vexa_script_free_string(error);
      if (code != expected) failures += std::string(name) + " " + std::to_string(code) + "; ";
      error = nullptr;
      if (vexa_script_call(machine, chunk, "work", nullptr, 0, &error) != VEXA_OK) failures += "work fails; ";
      vexa_script_free_string(error);
    }
    vexa_script_unload(machine, chunk);
    if (shim::close_machine(machine) != 0) failures += "memory still counted; ";
    return failures;
  });
  EXPECT_EQ(report, "");
}

// Multi-megabyte texts compared in a loop whose operands alternate (so that
// the compiler cannot hoist the comparison): each pass compares 3 MB, which
// pays 46,875 steps, so the game's step limit ends the call within five
// passes. Unpaid, the loop made its hundred passes (and ran on for minutes).
TEST(HostileScripts, ComparingLongTextsPaysForTheBytesCompared) {
  for (const char* comparison : {"<", "<=", ">", ">="}) {
    testing::Harness harness;
    const std::string source =
        std::string(
            "passes = 0 "
            "function run() "
            "  local a = string.rep('a', 3000000) local b = string.rep('a', 2999999) .. 'b' local t, i = {a, b}, 0 "
            "  while true do i += 1 passes = i if i > 100 then return end local _ = t[1 + i % 2] ") +
        comparison + " t[2 - i % 2] end end function tell() report(passes) end";
    const auto chunk = harness.host->load("compare", source);
    ASSERT_TRUE(chunk) << chunk.error().message();
    const auto outcome = harness.host->call_event(*chunk, "run", {});
    EXPECT_FALSE(outcome) << comparison;
    if (!outcome) {
      EXPECT_EQ(outcome.error().kind, ScriptError::Kind::StepLimit) << comparison;
    }
    ASSERT_TRUE(harness.host->call_event(*chunk, "tell", {}));
    EXPECT_LE(std::stoi(harness.joined()), 5) << comparison;
  }
}

// The same comparisons where compiled code makes them: a loop, a metamethod
// and a sort comparator first run hot on short texts (so that the compiler has
// made code for them; no branch tells the texts apart) and then meet the long
// ones. `passes` counts the passes (for the sort, the comparisons of two
// different texts) from the switch to the step limit.
TEST(HostileScripts, ComparingLongTextsInCompiledCodePays) {
  const std::string texts =
      "local long = {string.rep('a', 3000000), string.rep('a', 2999999) .. 'b'} local t = {'a', 'b'} ";
  const char* bodies[] = {
      "local i = 0 while true do i += 1 passes = i - 2000 "
      "if i == 2000 then t[1], t[2] = long[1], long[2] end local _ = t[1 + i % 2] >= t[2 - i % 2] end",
      "local mt = {__lt = function(a, b) return a[1] < b[2] end} local a = setmetatable(t, mt) local i = 0 "
      "while true do i += 1 passes = i - 2000 if i == 2000 then t[1], t[2] = long[1], long[2] end "
      "local _ = a < a end",
      "local calls, distinct = 0, 0 "
      "local function order(a, b) calls += 1 if a ~= b then distinct += 1 passes = distinct - 4000 end return a < b end "
      "local list = {} for i = 1, 100 do list[i] = t[1 + i % 2] end "
      "while distinct < 4000 do table.sort(list, order) end distinct = 4000 "
      "for i = 1, 100 do list[i] = long[1 + i % 2] end table.sort(list, order)",
  };
  for (const char* body : bodies) {
    testing::Harness harness;
    const std::string source = "passes = 0 function run() " + texts + body +
                               " end function tell() report(passes) end";
    const auto chunk = harness.host->load("compare", source);
    ASSERT_TRUE(chunk) << chunk.error().message();
    const auto outcome = harness.host->call_event(*chunk, "run", {});
    ASSERT_FALSE(outcome) << body;
    EXPECT_EQ(outcome.error().kind, ScriptError::Kind::StepLimit) << body;
    ASSERT_TRUE(harness.host->call_event(*chunk, "tell", {}));
    EXPECT_LE(std::stoi(harness.joined()), 8) << body;
    // The machine runs on after the error raised inside compiled code.
    EXPECT_EQ(harness.run("local t = {'b', 'a'} table.sort(t) report(t[1] < t[2], #t)"), "true | 2");
  }
}

// After catching the memory error, a script can still say so while the data
// that filled memory is live; the room it gets is bounded.
TEST(HostileScripts, ACaughtMemoryErrorLeavesTheHandlerRoom) {
  testing::Harness harness;
  const std::string said =
      harness.run("local t = {} "
                  "local ok, m = pcall(function() local i = 0 while true do i += 1 t[i] = {1,2,3,4,5,6,7,8} end end) "
                  "if not ok then report('failed: ' .. m) end report(string.format('still running with %d', #t))");
  EXPECT_EQ(said.rfind("failed: not enough memory; still running with ", 0), 0u) << said;
  // The room is not more memory to fill: a script that fills it too ends on
  // the memory limit, the machine holding at most the limit and the room.
  testing::Harness filling;
  const auto chunk = filling.host->load(
      "fill", "function run() local t, more = {}, {} "
              "pcall(function() local i = 0 while true do i += 1 t[i] = {1,2,3,4,5,6,7,8} end end) "
              "while true do more[#more + 1] = table.create(1000) end end");
  ASSERT_TRUE(chunk) << chunk.error().message();
  const auto outcome = filling.host->call_event(*chunk, "run", {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ScriptError::Kind::Memory);
  EXPECT_LE(filling.host->memory_used(), filling.host->memory_limit() + shim::caught_memory_reserve);
}

// Equal texts are one object: ordering them compares no byte and costs nothing.
TEST(HostileScripts, OrderingEqualLongTextsIsFree) {
  testing::Harness harness;
  EXPECT_EQ(harness.run("local s = string.rep('a', 3000000) local t = {s, s} local n = 0 "
                        "for _ = 1, 10 do if t[1] <= t[2] then n += 1 end end report(n)"),
            "10");
  EXPECT_EQ(harness.run("local t = table.create(100, string.rep('a', 1000000)) "
                        "table.sort(t, function(a, b) return a < b end) report(#t)"),
            "100");
}

// A flat chain of orderings is one expression of nested operators: it
// compiles as Luau's does, and fails when run (a boolean compared with a
// number).
TEST(HostileScripts, ALongFlatChainOfOrderingsCompiles) {
  std::string chain = "a";
  for (int i = 1; i < 250; ++i) chain += " < a";
  testing::Harness harness;
  EXPECT_EQ(harness.run("local a = 1 local ok, m = pcall(function() return " + chain + " end) report(m)"),
            "test:1: attempt to compare boolean with number");
}

TEST(HostileScripts, AnAbsurdElseifChainIsRefusedQuickly) {
  std::string source = "local x = 0 if x == 0 then x = 1";
  for (int i = 1; i <= 50000; ++i) source += " elseif x == " + std::to_string(i) + " then x = 2";
  source += " end";
  testing::Harness harness;
  const auto began = std::chrono::steady_clock::now();
  const std::string outcome = harness.run(source);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_NE(outcome.find("Too many elseif branches"), std::string::npos) << outcome;
  EXPECT_LT(seconds, 2.0);
  // A long but sensible chain still compiles.
  std::string fine = "local x = 3 local y = 0 if x == 0 then y = 1";
  for (int i = 1; i <= 1000; ++i) fine += " elseif x == " + std::to_string(i) + " then y = " + std::to_string(i);
  fine += " end report(y)";
  EXPECT_EQ(harness.run(fine), "3");
}

TEST(HostileScripts, UnloadingGivesBackFrozenMetatables) {
  const std::string report = in_child([] {
    VexaScript* machine = vexa_script_new(nullptr, default_memory_limit, default_step_limit, nullptr, 0);
    const char* source = "for i = 1, 5000 do setmetatable({}, table.freeze({})) end";
    uint64_t start = 0;
    for (int round = 0; round < 60; ++round) {
      int32_t reference = 0;
      char* error = nullptr;
      if (vexa_script_load(machine, "frozen", source, std::strlen(source), &reference, &error) != VEXA_OK) {
        vexa_script_free_string(error);
        return std::string("load failed in round ") + std::to_string(round);
      }
      vexa_script_unload(machine, reference);
      if (round == 0) start = vexa_script_memory_used(machine);
    }
    const uint64_t end = vexa_script_memory_used(machine);
    vexa_script_free(machine);
    return end == start ? std::string() : "memory " + std::to_string(start) + " -> " + std::to_string(end);
  });
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace vexa_script
