#include "vexa_core/log_writer.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vexa_core::log {

struct QueuedWriter::State {
  int descriptor = -1;
  WriterLimits limits;
  std::function<std::string(std::uint64_t)> dropped_report;

  std::mutex mutex;
  std::condition_variable changed;
  // A ring of lines; each slot keeps its capacity, so a warm queue allocates nothing.
  std::vector<std::string> slots;
  std::size_t head = 0;
  std::size_t count = 0;
  bool writing = false;
  bool thread_started = false;
  pid_t owner = 0;              // the process whose thread writes (a forked child has none)
  std::uint64_t progress = 0;   // lines done, written or failed
  std::uint64_t dropped = 0;
  std::uint64_t untold = 0;     // dropped lines not yet reported
  std::uint64_t accepted = 0;   // lines queued so far
  std::uint64_t taken = 0;      // lines the thread took off the queue
  std::uint64_t report_after = 0;  // `taken` once the lines queued before the drops are out
};

namespace {

// The whole line, or false when the descriptor refuses it (closed, broken).
bool write_all(int descriptor, std::string_view line) {
  while (!line.empty()) {
    const ssize_t written = ::write(descriptor, line.data(), line.size());
    if (written > 0) {
      line.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor someone made non-blocking: wait for room instead of spinning.
      pollfd room{descriptor, POLLOUT, 0};
      if (::poll(&room, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
  return true;
}

void write_queued(const std::shared_ptr<QueuedWriter::State>& state) {
  std::string line;
  std::unique_lock lock(state->mutex);
  while (true) {
    state->changed.wait(lock, [&] { return state->count > 0; });
    std::swap(line, state->slots[state->head]);
    state->head = (state->head + 1) % state->slots.size();
    --state->count;
    ++state->taken;
    state->writing = true;
    lock.unlock();
    const bool written = write_all(state->descriptor, line);
    lock.lock();
    // Only a line that went through shows the descriptor takes lines again;
    // the count follows the lines queued before the drops, in time order.
    if (written && state->untold > 0 && state->taken >= state->report_after) {
      const std::uint64_t untold = std::exchange(state->untold, 0);
      lock.unlock();
      write_all(state->descriptor, state->dropped_report(untold));
      lock.lock();
    }
    state->writing = false;
    ++state->progress;
    state->changed.notify_all();
  }
}

}  // namespace

QueuedWriter::QueuedWriter(int descriptor, WriterLimits limits,
                           std::function<std::string(std::uint64_t)> dropped_report)
    : state_(std::make_shared<State>()) {
  state_->descriptor = descriptor;
  state_->limits = limits;
  state_->dropped_report = std::move(dropped_report);
  state_->slots.resize(limits.queued_lines == 0 ? 1 : limits.queued_lines);
}

QueuedWriter::~QueuedWriter() { flush(); }

bool QueuedWriter::push(std::string_view line) {
  const pid_t process = ::getpid();
  std::unique_lock lock(state_->mutex);
  if (state_->thread_started && state_->owner != process) {
    // A forked child: the writing thread stayed with the parent.
    lock.unlock();
    return write_all(state_->descriptor, line);
  }
  if (state_->count == state_->slots.size()) {
    if (state_->untold == 0) state_->report_after = state_->accepted;
    ++state_->dropped;
    ++state_->untold;
    return false;
  }
  ++state_->accepted;
  state_->slots[(state_->head + state_->count) % state_->slots.size()].assign(line);
  ++state_->count;
  if (!state_->thread_started) {
    // Started on the first line: a writer never used costs no thread. The
    // thread shares the state, so it may outlive the writer while stuck.
    state_->thread_started = true;
    state_->owner = process;
    // Signals are the program's to take (a termination watch waits for them
    // in a thread of its own), and this thread may start before they are
    // blocked: it is born with every signal blocked.
    sigset_t every_signal;
    sigset_t before;
    sigfillset(&every_signal);
    pthread_sigmask(SIG_BLOCK, &every_signal, &before);
    std::thread(write_queued, state_).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  state_->changed.notify_all();
  return true;
}

bool QueuedWriter::flush() {
  std::unique_lock lock(state_->mutex);
  if (state_->thread_started && state_->owner != ::getpid()) return true;
  while (state_->count > 0 || state_->writing) {
    const std::uint64_t before = state_->progress;
    state_->changed.wait_for(lock, state_->limits.stall, [&] {
      return state_->progress != before || (state_->count == 0 && !state_->writing);
    });
    if (state_->progress == before && (state_->count > 0 || state_->writing)) return false;
  }
  return true;
}

std::uint64_t QueuedWriter::dropped() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

}  // namespace vexa_core::log
