// The order in which a table is walked depends only on the script: the same
// in every fresh machine and every process, so a game plays the same on every
// run (offline play, tests, replays).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../host/script_harness.hpp"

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

std::string walk_in_fresh_machine() {
  testing::Harness harness;
  return harness.run(walks);
}

std::string walk_in_child_process() {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string order = walk_in_fresh_machine();
    const ssize_t written = write(pipe_ends[1], order.data(), order.size());
    _exit(written == static_cast<ssize_t>(order.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string order;
  char chunk[4096];
  for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) order.append(chunk, static_cast<size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? order : "the child failed";
}

TEST(IterationOrder, IsTheSameInEveryMachineAndProcess) {
  const std::string first = walk_in_fresh_machine();
  ASSERT_FALSE(first.starts_with("error")) << first;
  // The three walks agree with each other.
  const size_t bar = first.find(" | ");
  const std::string one_walk = first.substr(0, bar);
  EXPECT_EQ(first, one_walk + " | " + one_walk + " | " + one_walk);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(walk_in_fresh_machine(), first) << "fresh machine " << round;
    EXPECT_EQ(walk_in_child_process(), first) << "child process " << round;
  }
}

}  // namespace
}  // namespace vexa_script
