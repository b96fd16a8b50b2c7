#pragma once
// Lines bound for a descriptor that may block (standard error: a pipe nobody
// reads, a terminal stopped with Ctrl-S) pass through a bounded queue that a
// thread of the writer's own empties, so that a thread that logs never waits
// on the descriptor. What does not fit while the descriptor is blocked is
// dropped and counted; the count is written once the descriptor takes lines
// again. A write that fails (a closed pipe) costs its line only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexa_core::log {

struct WriterLimits {
  // Lines held while the descriptor is blocked: seconds of a busy log, a few
  // MB at most with records of up to 4 KiB.
  std::size_t queued_lines = 1024;
  // An end (flush, destruction) waits for queued lines only while the
  // descriptor takes them: once a write has made no progress for this long,
  // the rest is left behind.
  std::chrono::milliseconds stall{100};
};

class QueuedWriter {
 public:
  // `dropped_report` makes the line that tells how many lines were dropped.
  QueuedWriter(int descriptor, WriterLimits limits, std::function<std::string(std::uint64_t)> dropped_report);
  // Flushes, then leaves: a writer thread stuck in a write is never joined
  // (it owns what it uses and ends with the process).
  ~QueuedWriter();
  QueuedWriter(const QueuedWriter&) = delete;
  QueuedWriter& operator=(const QueuedWriter&) = delete;

  // Queues one line as it is; false when the queue was full and it was dropped.
  // Never waits on the descriptor.
  bool push(std::string_view line);
  // Waits until every queued line is written, or until a write has made no
  // progress for `limits.stall`; whether everything was written.
  bool flush();
  // Lines dropped so far.
  std::uint64_t dropped() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vexa_core::log
