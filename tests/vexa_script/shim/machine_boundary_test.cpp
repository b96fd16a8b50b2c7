// The machine's boundary: host functions and their argument rules, result codes
// of loading and calling, limits, and the values that cross in both directions.

#include <gtest/gtest.h>

#include "../host/script_harness.hpp"

namespace vexa_script {
namespace {

using testing::Harness;

// Each row runs in a fresh Harness so no state leaks between rows. The expected text is what run
// returns: the reported values joined by " | ", or "error: " followed by the error message.
TEST(MachineBoundary, HostFunctionArgumentRules) {
  struct Case {
    const char* name;
    const char* source;
    // This is a std::string rather than a const char* so the zero-byte row can keep its three
    // bytes through std::string("a\0b", 3). A const char* would end at the zero.
    std::string expected;
  } cases[] = {
      {"eight arguments pass", "report(1, 2, 3, 4, 5, 6, 7, 8)", "1 | 2 | 3 | 4 | 5 | 6 | 7 | 8"},
      {"nine arguments fail", "report(1, 2, 3, 4, 5, 6, 7, 8, 9)",
       "error: ошибка выполнения скрипта: test:1: too many arguments: 9"},
      {"a table is refused", "report({})",
       "error: ошибка выполнения скрипта: test:1: argument 1 has unsupported type table"},
      {"a function is refused in place 2", "report(1, print)",
       "error: ошибка выполнения скрипта: test:1: argument 2 has unsupported type function"},
      {"a buffer is refused by its name", "report(buffer.create(1))",
       "error: ошибка выполнения скрипта: test:1: argument 1 has unsupported type buffer"},
      {"scalars and vectors cross", "report(nil, true, false, 2.5, 'text', vector.create(1, 2, 3))",
       "nil | true | false | 2.5 | text | <1, 2, 3>"},
      {"a string with a zero byte keeps its length", "report('a\\0b')", std::string("a\0b", 3)},
      {"the host's error is a catchable Lua error", "report(pcall(fail, 'nope'))", "false | nope"},
      {"an uncaught host error fails the run", "fail('denied')", "error: ошибка выполнения скрипта: test:1: denied"},
  };
  // A new harness is built for each case, so a row that fails the run cannot affect the next one.
  for (const Case& c : cases) {
    Harness harness;
    EXPECT_EQ(harness.run(c.source), c.expected) << c.name;
  }
}

// give() returns whatever harness.next_answer holds. A list arrives as a table indexed from 1, and
// a list nested inside it arrives as nil. The length operator counts bytes, so the six-letter text
// reports 12.
TEST(MachineBoundary, HostResultsArriveAsLuaValues) {
  struct Case {
    const char* name;
    Value answer;
    const char* source;
    const char* expected;
  } cases[] = {
      {"list is an array from 1", List{1.0, "two", true}, "local t = give() report(#t, t[1], t[2], t[3])",
       "3 | 1 | two | true"},
      {"nested list becomes nil", List{1.0, List{2.0}, 3.0}, "local t = give() report(t[1], t[2], t[3])",
       "1 | nil | 3"},
      {"vector keeps its type", Vector{1, 2, 3}, "local v = give() report(typeof(v), v.x + v.y + v.z)", "vector | 6"},
      {"nil", Value{}, "report(give() == nil)", "true"},
      {"text", "привет", "report(give(), #give())", "привет | 12"},
  };
  for (const Case& c : cases) {
    Harness harness;
    // This is set before run, so every give() in this case's source returns this value.
    harness.next_answer = c.answer;
    EXPECT_EQ(harness.run(c.source), c.expected) << c.name;
  }
}

// The chunk is loaded once and call_event is asked for each name. A successful call yields true
// only when the chunk defines that name as its own function and calls it. Library and host
// functions, other globals and near-matching names all yield false rather than an error.
TEST(MachineBoundary, CallEventFindsOnlyTheChunksOwnFunctions) {
  Harness harness;
  // `x = 1` creates the chunk global that is not a function, for the "x" row.
  const auto reference = harness.host->load("rules", "function on_start(n) report('start', n) end x = 1");
  ASSERT_TRUE(reference);
  struct Case {
    const char* name;
    // This is a string_view so the zero-byte row keeps all 9 bytes. The lookup must not stop at
    // the zero and match "on_start".
    std::string_view function;
    bool expected;
  } cases[] = {
      {"defined function", "on_start", true},
      {"undefined name", "on_stop", false},
      {"library function", "print", false},
      {"host function", "report", false},
      {"a global that is no function", "x", false},
      {"a name with a zero byte is never called", std::string_view("on_start\0", 9), false},
  };
  for (const Case& c : cases) {
    // Every row passes the argument 7.0, which is why the one successful call reports "start | 7".
    const auto called = harness.host->call_event(*reference, c.function, std::vector<Value>{7.0});
    ASSERT_TRUE(called) << c.name;
    EXPECT_EQ(*called, c.expected) << c.name;
  }
  // Only the defined-function row actually ran, so exactly one report exists.
  EXPECT_EQ(harness.joined(), "start | 7");
}

// joined separates reports with "; ". The first chunk's count survives between calls (1, then 2).
// The second chunk sees neither count nor bump, because each chunk has its own globals.
TEST(MachineBoundary, ChunksHaveSeparateGlobalsThatPersist) {
  Harness harness;
  const auto first = harness.host->load("a", "count = 0 function bump() count = count + 1 report(count) end");
  const auto second = harness.host->load("b", "function peek() report(count, bump) end");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(harness.host->call_event(*first, "bump", {}));
  ASSERT_TRUE(harness.host->call_event(*first, "bump", {}));
  ASSERT_TRUE(harness.host->call_event(*second, "peek", {}));
  EXPECT_EQ(harness.joined(), "1; 2; nil | nil");
}

// The constructor argument is the step limit. The run-level outcome text carries that same number.
TEST(MachineBoundary, StepLimitStopsLoopsAndLeavesTheChunkUsable) {
  Harness harness(10000);
  EXPECT_EQ(harness.run("while true do end"), "error: скрипт остановлен: превышен лимит шагов 10000");
  const auto reference =
      harness.host->load("spin", "function spin() while true do end end function ok() report('ok') end");
  ASSERT_TRUE(reference);
  // This time the loop runs inside a loaded chunk's function instead of a one-off run.
  const auto spun = harness.host->call_event(*reference, "spin", {});
  ASSERT_FALSE(spun);
  // call_event reports the overrun as the error value ScriptError::steps(10000), not as false.
  EXPECT_EQ(spun.error(), ScriptError::steps(10000));
  // The counter starts afresh for every call.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(harness.host->call_event(*reference, "ok", {}).value_or(false));
  EXPECT_EQ(harness.joined(), "ok; ok; ok");
}

// None of these ways of catching or nesting errors may stop the step error. That includes pcall,
// xpcall handlers, and callbacks called from library code. A report of 'escaped' would mean it was
// swallowed. The "pcall in a loop" row shows that a caught overrun does not let the loop run on.
TEST(MachineBoundary, StepLimitCannotBeSwallowed) {
  struct Case {
    const char* name;
    const char* source;
  } cases[] = {
      {"pcall around a loop", "pcall(function() while true do end end) report('escaped')"},
      {"pcall in a loop", "while true do pcall(function() while true do end end) end"},
      {"xpcall whose handler loops",
       "xpcall(function() while true do end end, function() while true do end end) report('escaped')"},
      {"handler that loops after an ordinary error",
       "xpcall(error, function() while true do end end) report('escaped')"},
      {"sort comparator that loops", "local t = {3, 2, 1} table.sort(t, function() while true do end end)"},
      {"gsub callback that loops", "string.gsub('aaa', 'a', function() while true do end end)"},
  };
  for (const Case& c : cases) {
    Harness harness(20000);
    EXPECT_EQ(harness.run(c.source), "error: скрипт остановлен: превышен лимит шагов 20000") << c.name;
  }
}

TEST(MachineBoundary, MemoryLimitRefusesGrowthAndTheMachineRecovers) {
  // The second argument is the memory limit, 2 MiB here.
  Harness harness(default_step_limit, 2 * 1024 * 1024);
  const uint64_t baseline = harness.host->memory_used();
  // The machine already uses memory before any script runs.
  EXPECT_GT(baseline, 0u);
  EXPECT_EQ(harness.run("local t = {} for i = 1, 1e7 do t[i] = i end"),
            "error: скрипт остановлен: превышен лимит памяти");
  EXPECT_EQ(harness.run("local s = string.rep('x', 4 * 1024 * 1024)"),
            "error: скрипт остановлен: превышен лимит памяти");
  // After both refusals, memory in use is back within the 2 MiB limit.
  EXPECT_LE(harness.host->memory_used(), 2u * 1024 * 1024);
  // Inside pcall, the refusal is an ordinary catchable error with the message "not enough memory".
  // The run itself succeeds.
  EXPECT_EQ(harness.run("report(pcall(string.rep, 'x', 8e6))"), "false | not enough memory");
  EXPECT_EQ(harness.run("report('still alive')"), "still alive");
}

// The outcome reflects what actually ended the run. An earlier refusal caught by pcall does not
// colour a later error. A script raising the same message text with error(..., 0) is still an
// ordinary runtime error, without a position prefix.
TEST(MachineBoundary, TheOutcomeIsWhatEndedTheRun) {
  struct Case {
    const char* name;
    const char* source;
    std::string expected;
  } cases[] = {
      {"an error after a caught refusal", "pcall(table.create, 1e9) error('boom')",
       "error: ошибка выполнения скрипта: test:1: boom"},
      {"a refusal after a caught one", "pcall(table.create, 1e9) local t = table.create(1e9)",
       "error: скрипт остановлен: превышен лимит памяти"},
      {"a script raising the memory text itself", "error('not enough memory', 0)",
       "error: ошибка выполнения скрипта: not enough memory"},
  };
  for (const Case& c : cases) {
    Harness harness;
    EXPECT_EQ(harness.run(c.source), c.expected) << c.name;
  }
}

TEST(MachineBoundary, GarbageIsCollectedBeforeTheLimitRefusesGrowth) {
  // Live data above half the limit: without a collection near the limit the
  // garbage of the loop alone would exhaust it. (The texts cost steps by their
  // size, beyond the default budget: the step limit is not what this is about.)
  Harness harness(10 * default_step_limit, 1024 * 1024);
  // The second loop makes 3000 strings of about 1000 bytes each, roughly three times the 1 MiB
  // limit in total. It can only finish if dead strings are collected. gcinfo() returns kilobytes,
  // so a value below 1024 means usage ended under the limit.
  EXPECT_EQ(harness.run("local keep = {} for i = 1, 4000 do keep[i] = string.rep('k', 100) .. i end "
                        "for i = 1, 3000 do local s = string.rep('x', 1000) .. i end report(#keep, gcinfo() < 1024)"),
            "4000 | true");
}

// An API that calls back into its own machine while a script runs.
struct ReentrantApi : HostApi {
  // This is set after the host exists, because the API is copied into it at creation.
  ScriptHost* host = nullptr;
  // This is the reference of the chunk whose script is running, used by the "again" and "drop"
  // branches.
  int32_t chunk = 0;
  std::vector<std::string> outcomes;
  // The index passed to call is the position in this list: again is 0, drop is 1, other is 2.
  std::vector<std::string> functions() const override { return {"again", "drop", "other"}; }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value>) override {
    if (index == 0) {
      // This calls back into the same chunk while its outer() is still running. The error message
      // is recorded.
      const auto nested = host->call_event(chunk, "inner", {});
      outcomes.push_back(nested ? "ran" : nested.error().message());
    } else if (index == 1) {
      // This unloads the chunk whose dropper() is still on the stack.
      host->unload(chunk);
      // Garbage from here on must not free the running chunk.
      (void)host->load("junk", "local t = {} for i = 1, 20000 do t[i] = {i} end");
    } else {
      // Loading and calling a different chunk from inside a running one is expected to succeed.
      const auto other = host->load("other", "function inner() end");
      outcomes.push_back(other && host->call_event(*other, "inner", {}).value_or(false) ? "other ran" : "other failed");
    }
    // This builds a default Value, which reaches the script as nil.
    return std::expected<Value, std::string>(std::in_place);
  }
};

TEST(MachineBoundary, HostFunctionsMayCallBackIn) {
  // The API is passed by value. The test reaches the stored copy through api<ReentrantApi>() below
  // and fills in its fields there.
  auto created = ScriptHost::create(default_step_limit, default_memory_limit, ReentrantApi{});
  ASSERT_TRUE(created);
  ScriptHost& host = *created;
  auto& api = *host.api<ReentrantApi>();
  api.host = &host;
  const auto chunk =
      host.load("main",
                "function outer() again() other() local x = 0 for i = 1, 100 do x = x + i end end "
                "function inner() end function dropper() drop() local s = 0 for i = 1, 1000 do s = s + i end end");
  ASSERT_TRUE(chunk);
  api.chunk = *chunk;
  EXPECT_EQ(host.call_event(*chunk, "outer", {}).value_or(false), true);
  ASSERT_EQ(api.outcomes.size(), 2u);
  // A nested call into a chunk that is already running is refused with an error rather than run.
  EXPECT_EQ(api.outcomes[0], "ошибка выполнения скрипта: vexa-script: the chunk is already running");
  EXPECT_EQ(api.outcomes[1], "other ran");
  // Unloading the running chunk from inside finishes the run safely.
  EXPECT_EQ(host.call_event(*chunk, "dropper", {}).value_or(false), true);
  // value_or(true) would make an error pass as true. The expected false shows the unloaded chunk's
  // function is simply not found.
  EXPECT_EQ(host.call_event(*chunk, "inner", {}).value_or(true), false);
}

TEST(MachineBoundary, UnloadReleasesTheChunk) {
  Harness harness;
  const auto reference = harness.host->load("gone", "function f() report('f') end");
  ASSERT_TRUE(reference);
  // After unload, the reference no longer reaches the chunk's functions.
  harness.host->unload(*reference);
  EXPECT_EQ(harness.host->call_event(*reference, "f", {}).value_or(true), false);
  // Unloading a reference twice or one that never existed is harmless.
  harness.host->unload(*reference);
  harness.host->unload(12345);
  harness.host->unload(-2);
  // The stray unloads above left the machine able to run.
  EXPECT_EQ(harness.run("report('after')"), "after");
}

TEST(MachineBoundary, CompileErrorsNameTheChunk) {
  Harness harness;
  const auto loaded = harness.host->load("rules", "function (");
  ASSERT_FALSE(loaded);
  // A syntax error is reported as a Compile error whose detail begins with the chunk name and
  // line.
  EXPECT_EQ(loaded.error().kind, ScriptError::Kind::Compile);
  EXPECT_TRUE(loaded.error().detail.starts_with("rules:1:")) << loaded.error().detail;
  // The chunk name's zero byte shows up as a space in the detail, giving "a b:".
  const auto zero_named = harness.host->load(std::string_view("a\0b", 3), "x = ");
  ASSERT_FALSE(zero_named);
  EXPECT_TRUE(zero_named.error().detail.starts_with("a b:")) << zero_named.error().detail;
}

TEST(MachineBoundary, ByteCodeIsNeverLoaded) {
  Harness harness;
  // This builds a byte-code header followed by 40 zero bytes. The loader must refuse it as a
  // Compile error rather than load it.
  const std::string bytecode = std::string("\x1bLua\x51") + std::string(40, '\0');
  const auto loaded = harness.host->load("evil", bytecode);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, ScriptError::Kind::Compile);
}

}  // namespace
}  // namespace vexa_script
