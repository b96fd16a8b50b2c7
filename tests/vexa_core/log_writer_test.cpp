// The queue in front of standard error: lines pushed while the descriptor is
// blocked are held up to the bound, the rest dropped and counted; neither a
// push, a flush nor the writer's end waits on the blocked descriptor; once it
// takes lines again the held ones come out in order, then the count.

#include "vexa_core/log_writer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <string>

namespace vexa_core::log {
namespace {

using namespace std::chrono_literals;

// A pipe of one page, every byte of it taken; answers the filler's size.
std::size_t fill(int write_end) {
  fcntl(write_end, F_SETPIPE_SZ, 4096);
  fcntl(write_end, F_SETFL, O_NONBLOCK);
  std::size_t filled = 0;
  const std::array<char, 1> filler{'f'};
  while (write(write_end, filler.data(), filler.size()) == 1) ++filled;
  fcntl(write_end, F_SETFL, 0);
  return filled;
}

// Reads the pipe until `text` holds `until`, at most `limit`.
std::string read_until(int read_end, std::string_view until, std::chrono::milliseconds limit) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  std::array<char, 4096> chunk{};
  while (!text.contains(until) && std::chrono::steady_clock::now() < end) {
    pollfd ready{read_end, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    const auto got = read(read_end, chunk.data(), chunk.size());
    if (got <= 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return text;
}

std::string report(std::uint64_t dropped) { return "dropped " + std::to_string(dropped) + "\n"; }

TEST(QueuedWriter, HoldsWhatFitsWhileBlockedDropsAndCountsTheRestAndNeverWaits) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  const std::size_t filler = fill(ends[1]);
  constexpr std::size_t pushed = 10;
  std::size_t accepted = 0;
  {
    QueuedWriter writer(ends[1], WriterLimits{.queued_lines = 4, .stall = 20ms}, report);
    for (std::size_t k = 0; k < pushed; ++k) accepted += writer.push("line " + std::to_string(k) + "\n") ? 1 : 0;
    // Four held, and one more when the thread had taken the first into its
    // blocked write before the queue filled.
    EXPECT_TRUE(accepted == 4 || accepted == 5) << accepted;
    EXPECT_EQ(writer.dropped(), pushed - accepted);
    EXPECT_FALSE(writer.flush()) << "a blocked descriptor took every line";
  }  // the end returns although the thread is stuck in its write

  std::string expected(filler, 'f');
  for (std::size_t k = 0; k < accepted; ++k) expected += "line " + std::to_string(k) + "\n";
  expected += report(pushed - accepted);
  EXPECT_EQ(read_until(ends[0], expected, 20s), expected);
  close(ends[0]);
  close(ends[1]);
}

TEST(QueuedWriter, AFailedWriteCostsItsLineOnly) {
  // The program ignores SIGPIPE; so does this test while its pipe has no reader.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before{};
  sigaction(SIGPIPE, &ignore, &before);
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  close(ends[0]);
  {
    // A long stall: on a loaded machine the thread may not run for a while,
    // and a write that fails at once is progress all the same.
    QueuedWriter writer(ends[1], WriterLimits{.queued_lines = 4, .stall = 10s}, report);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(writer.push("line\n"));
      EXPECT_TRUE(writer.flush()) << "a failed write is done with, not retried";
    }
    EXPECT_EQ(writer.dropped(), 0U);
  }
  close(ends[1]);
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
}  // namespace vexa_core::log
