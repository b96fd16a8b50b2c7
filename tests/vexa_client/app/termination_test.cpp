// The termination watch: SIGTERM to the process is a request the event loop
// reads, and the process is ended for it only when the loop has not finished
// within the grace. Time here is the grace itself (nothing or an hour), never
// how fast the machine runs.

#include "vexa_client/app/termination.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa_client {
namespace {

using namespace std::chrono_literals;

// Waits (at most a minute, however loaded the machine) until `done` holds.
template <class Done>
bool eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TerminationWatch, ASignalIsARequestAndOnlyALoopStillRunningAfterTheGraceIsEnded) {
  struct Case {
    const char* name;
    std::chrono::milliseconds grace;
    bool loop_finishes;  // the loop ends once it sees the request
    bool overdue;
  };
  for (const Case& c : {Case{"the loop ends within the grace", std::chrono::hours(1), true, false},
                        Case{"the loop is stuck past the grace", 0ms, false, true}}) {
    std::atomic<bool> overdue{false};
    {
      TerminationWatch watch(c.grace, [&] { overdue = true; });
      EXPECT_FALSE(watch.requested()) << c.name;
      ASSERT_EQ(kill(getpid(), SIGTERM), 0) << c.name;
      ASSERT_TRUE(eventually([&] { return watch.requested(); })) << c.name;
      if (c.loop_finishes) {
        watch.finished();
      } else {
        ASSERT_TRUE(eventually([&] { return overdue.load(); })) << c.name;
      }
    }
    EXPECT_EQ(overdue.load(), c.overdue) << c.name;
  }
}

TEST(TerminationWatch, WithoutASignalNothingIsRequestedAndTheWatchEndsWithTheProgram) {
  std::atomic<bool> overdue{false};
  {
    TerminationWatch watch(0ms, [&] { overdue = true; });
    EXPECT_FALSE(watch.requested());
  }
  EXPECT_FALSE(overdue.load());
}

}  // namespace
}  // namespace vexa_client
