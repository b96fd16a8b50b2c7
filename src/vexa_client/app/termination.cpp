#include "vexa_client/app/termination.hpp"

#include <pthread.h>
#include <signal.h>

namespace vexa_client {
namespace {

sigset_t termination_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void TerminationWatch::block_signals() {
  const sigset_t signals = termination_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

TerminationWatch::TerminationWatch(std::chrono::milliseconds grace, std::function<void()> overdue)
    : grace_(grace), overdue_(std::move(overdue)) {
  block_signals();  // the watching thread takes them only through sigwait
  thread_ = std::thread([this] { watch(); });
}

TerminationWatch::~TerminationWatch() {
  finished();
  // A signal aimed at the watching thread wakes its sigwait; it sees the end and returns.
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

void TerminationWatch::finished() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  ended_.notify_all();
}

void TerminationWatch::watch() {
  const sigset_t signals = termination_signals();
  int signal = 0;
  if (sigwait(&signals, &signal) != 0) return;
  std::unique_lock lock(mutex_);
  if (finished_) return;
  requested_.store(true, std::memory_order_release);
  if (ended_.wait_for(lock, grace_, [this] { return finished_; })) return;
  lock.unlock();
  overdue_();
}

}  // namespace vexa_client
