// The order in which a table is walked depends only on the script: the same
// in every fresh machine and every process, so a game plays the same on every
// run (offline play, tests, replays).
//
// Promised: tables whose keys are strings (short or long), numbers and
// booleans, in any mix, are walked in the same order whenever the same script
// builds them, whatever else the process holds or where it was loaded.
// Not promised: the order of keys that are tables, functions or other objects
// (it follows their addresses, in Luau too), nor of string or number keys that
// share a table with such keys (they may collide with them). Only that every
// key is walked once is checked there.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../host/script_harness.hpp"

extern char** environ;

namespace vexa_script {
namespace {

// String keys of several lengths (short ones hash in full, long ones sparsely),
// a table that grew by rehashing, and every way of walking it.
constexpr const char* walks = R"(
  local t = {alpha = 1, beta = 2, gamma = 3, delta = 4, epsilon = 5, zeta = 6}
  for i = 1, 40 do t["key" .. i] = i t[string.rep("long", i)] = i end
  local by_pairs, by_next, by_iteration = {}, {}, {}
  for k in pairs(t) do by_pairs[#by_pairs + 1] = k end
  local k = next(t) while k ~= nil do by_next[#by_next + 1] = k k = next(t, k) end
  for k in t do by_iteration[#by_iteration + 1] = k end
  report(table.concat(by_pairs, ","), table.concat(by_next, ","), table.concat(by_iteration, ","))
)";

TEST(IterationOrder, IsTheSameInEveryMachineAndWalk) {
  testing::Harness harness;
  const std::string first = harness.run(walks);
  ASSERT_FALSE(first.starts_with("error")) << first;
  // The three walks agree with each other.
  const size_t bar = first.find(" | ");
  const std::string one_walk = first.substr(0, bar);
  EXPECT_EQ(first, one_walk + " | " + one_walk + " | " + one_walk);
  for (int round = 0; round < 3; ++round) {
    testing::Harness fresh;
    EXPECT_EQ(fresh.run(walks), first) << "fresh machine " << round;
  }
}

// Before the tables it walks, the script makes what moves a machine's memory
// and its collector from process to process: tables keyed by tables and
// functions (their growth follows addresses), garbage strings that are
// collected and made again, and loops hot enough to be compiled.
constexpr const char* key_shapes = R"(
  local junk = {}
  for i = 1, 3000 do junk[i % 64 + 1] = {tostring(i) .. "x", "a", "b"} end
  local by_object = {}
  for i = 1, 300 do by_object[{}] = i by_object[function() return i end] = i end
  local function walk(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = tostring(k) end
    return table.concat(keys, ",")
  end
  local short = {}
  for _, k in ipairs({"alpha", "beta", "gamma", "delta", "eps", "zeta"}) do short[k] = true end
  report("short strings", walk(short))
  report("a literal", walk({a = 1, b = 2, c = 3}))
  local long = {}
  for i = 1, 30 do long[string.rep("long", i) .. i] = i end
  report("long strings", walk(long))
  local numbers = {}
  for i = 1, 40 do numbers[i * 7.5] = i numbers[-i] = i numbers[2 ^ 40 + i] = i end
  report("numbers", walk(numbers))
  report("mixed", walk({x = 1, [1.5] = 2, [true] = 3, [false] = 4, y = 5, [10] = 6, [1] = 7, [2] = 8, ["10"] = 9}))
  report("booleans", walk({[true] = 1, [false] = 2}))
  local removed = {}
  for i = 1, 100 do removed["key" .. i] = i end
  for i = 1, 100, 3 do removed["key" .. i] = nil end
  report("grown, then keys removed", walk(removed))
  local made_again = {}
  for round = 1, 3 do
    for i = 1, 2000 do junk[i % 64 + 1] = "garbage" .. i .. round end
    made_again["round" .. round] = round
  end
  report("keys made after collections", walk(made_again))
  local objects = {}
  for i = 1, 20 do objects[{}] = i objects[function() end] = -i end
  local seen = {}
  for _, label in pairs(objects) do seen[#seen + 1] = label end
  table.sort(seen)
  report("object keys, each once", table.concat(seen, ","))
)";

struct Spawned {
  pid_t process = -1;
  int output = -1;
};

// Starts the runner on the script in a process of its own (a fresh address
// layout, unlike a fork), its output on a pipe.
Spawned spawn_runner(const char* script) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  char runner[] = VEXA_SCRIPT_RUNNER;
  char* arguments[] = {runner, const_cast<char*>(script), nullptr};
  Spawned spawned;
  if (posix_spawn(&spawned.process, runner, &actions, nullptr, arguments, environ) != 0) spawned.process = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  spawned.output = pipe_ends[0];
  return spawned;
}

std::string finish(Spawned spawned) {
  if (spawned.process < 0) {
    close(spawned.output);
    return "the runner did not start";
  }
  std::string output;
  char chunk[4096];
  for (ssize_t got; (got = read(spawned.output, chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(got));
  close(spawned.output);
  int status = 0;
  waitpid(spawned.process, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the runner failed: " + output;
  return output;
}

TEST(IterationOrder, IsTheSameInEveryProcess) {
  // Enough processes that an order depending on the address layout shows:
  // before string ids were taken from the text, 20 processes walked the short
  // strings in two or three different orders.
  constexpr int process_count = 24;
  std::vector<Spawned> processes;
  for (int i = 0; i < process_count; ++i) processes.push_back(spawn_runner(key_shapes));
  std::vector<std::string> outputs;
  for (const Spawned& spawned : processes) outputs.push_back(finish(spawned));

  testing::Harness harness;
  const std::string here = harness.run(key_shapes);
  ASSERT_TRUE(here.starts_with("short strings | ")) << here;
  std::string each_once;
  for (int label = -20; label <= 20; ++label) {
    if (label != 0) each_once += (each_once.empty() ? "" : ",") + std::to_string(label);
  }
  EXPECT_TRUE(here.ends_with("; object keys, each once | " + each_once)) << here;
  for (int i = 0; i < process_count; ++i) EXPECT_EQ(outputs[i], here) << "process " << i;
}

}  // namespace
}  // namespace vexa_script
