// Steps are counted at the points where the step limit is checked: one per
// loop iteration (every loop form, continue included), one at function entry
// and one at return (falling off the end is a return); library calls that
// answer small results count nothing of their own. Each
// row gives the steps a call of run(n) takes; with that many steps the call
// passes, with one fewer it stops at the limit, whatever n is (slices of the
// budget and the compiler must not blur the count).

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::Harness;
using testing::ScriptCase;

std::string table_of_ones(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += "1,";
  return text + "}";
}

struct StepCase {
  const char* name;
  std::string source;  // defines run(n)
  uint64_t (*steps)(uint64_t n);
};

const StepCase step_cases[] = {
    {"empty numeric for", "function run(n) for i = 1, n do end end", [](uint64_t n) { return n + 2; }},
    {"while with continue", "function run(n) local i = 0 while i < n do i += 1 if i % 2 == 0 then continue end end end",
     [](uint64_t n) { return n + 2; }},
    {"repeat", "function run(n) local i = 0 repeat i += 1 until i >= n end", [](uint64_t n) { return n + 2; }},
    // The table is a literal: filling it in a loop would take steps of its own at load.
    {"generic for over a table", "local t = " + table_of_ones(4000) + " function run(n) for i, v in t do if i >= n then break end end end",
     [](uint64_t n) { return n + 2; }},
    {"calls count entry and return",
     "local function f() end function run(n) for i = 1, n do f() end end", [](uint64_t n) { return 3 * n + 2; }},
    {"an explicit return counts once",
     "local function f(x) return x end function run(n) for i = 1, n do f(i) end return 0 end",
     [](uint64_t n) { return 3 * n + 2; }},
    {"recursion", "local function f(k) if k > 0 then return f(k - 1) end return 0 end function run(n) f(n) end",
     [](uint64_t n) { return 2 * (n + 1) + 2; }},
    {"library calls with small results are free",
     "function run(n) local s = 'player 12 scored' for i = 1, n do local a, b, c = s:byte(i % 9 + 1, i % 9 + 3) "
     "local t = s:sub(1, 6) .. i local u = string.format('%d:%s', i, t) local f = s:find('scored') "
     "local m = math.floor(i / 3) + bit32.band(i, 7) end end",
     [](uint64_t n) { return n + 2; }},
};

TEST(InterruptSteps, EachPointCountsOneStep) {
  for (const StepCase& c : step_cases) {
    for (const uint64_t n : {10u, 3000u}) {
      SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n));
      const uint64_t needed = c.steps(n);
      Harness exact(needed);
      const auto chunk = exact.host->load("steps", c.source);
      ASSERT_TRUE(chunk) << chunk.error().message();
      const std::vector<Value> arguments{static_cast<double>(n)};
      // Twice, so that what the first call left of its slice cannot help the second.
      EXPECT_TRUE(exact.host->call_event(*chunk, "run", arguments).value_or(false));
      EXPECT_TRUE(exact.host->call_event(*chunk, "run", arguments).value_or(false));
      Harness short_by_one(needed - 1);
      const auto again = short_by_one.host->load("steps", c.source);
      ASSERT_TRUE(again);
      EXPECT_EQ(short_by_one.host->call_event(*again, "run", arguments),
                std::unexpected(ScriptError::steps(needed - 1)));
    }
  }
}

TEST(InterruptSteps, LibraryWorkAndCountedStepsShareTheBudget) {
  // table.concat of 10000 texts is 10000 items of work (156 steps); the 10000
  // bytes it makes are within the run's unpaid memory.
  const char* source = "local t = table.create(10000, 'x') "
                       "function run(n) for i = 1, n do end table.concat(t) end";
  Harness harness(1000);
  const auto chunk = harness.host->load("work", source);
  ASSERT_TRUE(chunk) << chunk.error().message();
  EXPECT_TRUE(harness.host->call_event(*chunk, "run", std::vector<Value>{400.0}).value_or(false));
  EXPECT_EQ(harness.host->call_event(*chunk, "run", std::vector<Value>{900.0}),
            std::unexpected(ScriptError::steps(1000)));
  // The stopped chunk runs again with a fresh budget.
  EXPECT_TRUE(harness.host->call_event(*chunk, "run", std::vector<Value>{400.0}).value_or(false));
}

// A run may make as much memory as the memory limit without paying steps for
// it, so running out of memory is the catchable memory error, as in Luau;
// memory made beyond that (texts made and dropped over and over) costs steps
// by its size.
TEST(InterruptSteps, MemoryUpToTheLimitIsUnpaidOncePerRun) {
  const ScriptCase cases[] = {
      {"doubling a text until memory runs out",
       "local s = 'x' local ok, m = pcall(function() while true do s = s .. s end end) report(ok, m) report('still running')",
       "false | not enough memory; still running"},
      {"filling a list until memory runs out",
       "local t, x = {}, string.rep('x', 1000) "
       "report(pcall(function() while true do t[#t + 1] = x .. #t end end)) report(#t > 10000)",
       "false | not enough memory; true"},
      {"a later run has an allowance of its own",
       "local s = 'x' local ok, m = pcall(function() while true do s = s .. s end end) report(ok, m)",
       "false | not enough memory"},
      // 50 texts of 100 KB made twice each: 10 MB, unpaid. 200 of them: 40 MB,
      // of which 24 MB beyond the allowance cost 3 million steps.
      {"made and dropped within the allowance",
       "for i = 1, 50 do local s = string.rep('x', 100000) .. i end report('done')", "done"},
      {"made and dropped beyond it", "for i = 1, 200 do local s = string.rep('x', 100000) .. i end report('done')",
       "error: превышен лимит шагов"},
  };
  testing::expect_cases(cases);
}

TEST(InterruptSteps, CounterIsOutOfScriptsReach) {
  Harness harness(5000);
  EXPECT_NE(harness.run("__vx_n = 1e9 while true do end").find("Names starting with '__vx_' are reserved"),
            std::string::npos);
  // The helper table is reachable by its name as a text; binding another
  // counter through it changes nothing.
  EXPECT_EQ(harness.run("local rt = _G['__vx_rt'] local n = 1e9 "
                        "if rt then rt.bind(function() return n end) end while true do end"),
            "error: скрипт остановлен: превышен лимит шагов 5000");
}

}  // namespace
}  // namespace vexa_script
