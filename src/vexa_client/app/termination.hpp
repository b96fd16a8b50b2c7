#pragma once
// The end the program is asked for from outside: SIGTERM or SIGINT. The
// signals are blocked in every thread and taken by a thread of the watch's
// own, so no handler and no process-wide flag are needed. The event loop reads
// `requested` every turn; should it still run `grace` after a request (a frame
// stuck on whatever a peer sent), the watch runs `overdue`, which the program
// makes end the process.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexa_client {

// How long the loop has to finish after a request before the process ends anyway.
inline constexpr std::chrono::milliseconds termination_grace{2000};

class TerminationWatch {
 public:
  // Blocks SIGTERM and SIGINT in the calling thread, and so in every thread
  // started from it later: call it first in main, before any thread starts.
  static void block_signals();

  TerminationWatch(std::chrono::milliseconds grace, std::function<void()> overdue);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  bool requested() const { return requested_.load(std::memory_order_acquire); }
  // The loop has ended: whatever comes now, `overdue` never runs.
  void finished();

 private:
  void watch();

  std::chrono::milliseconds grace_;
  std::function<void()> overdue_;
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace vexa_client
