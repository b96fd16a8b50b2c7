/*
 * Runs the client as a child process with piped output. The constructor spawns it and starts a
 * reader thread that fills text_ and lines_ under mutex_ and signals changed_ after each chunk.
 * The query methods read that shared state under the same mutex. stop signals and reaps the child,
 * joins the reader, and records exit_code_, which running() and the destructor consult.
 */
#include "vexa_client/support/client_process.hpp"

#include "vexa_client/support/spawn_piped.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace vexa_test {

ClientProcess::ClientProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, std::optional<int> error_to,
                             const std::vector<int>& left_closed) {
  const PipedChild started = spawn_piped(program, arguments, environment, error_to, left_closed);
  child_ = started.pid;
  // The thread starts in the constructor body, after every member exists, because read_loop locks
  // mutex_ and fills lines_.
  reader_ = std::thread([this, out = started.out, err = started.err] { read_loop(out, err); });
}

ClientProcess::~ClientProcess() {
  // A zero grace sends SIGKILL, then waits for the child so it is reaped before the reader is
  // joined.
  if (running()) stop(SIGKILL, std::chrono::milliseconds(0));
  if (reader_.joinable()) reader_.join();
}

void ClientProcess::read_loop(int out_fd, int err_fd) {
  std::array<std::string, 2> pending;
  std::array<int, 2> fds{out_fd, err_fd};
  std::array<char, 4096> buffer{};
  while (fds[0] >= 0 || fds[1] >= 0) {
    std::array<pollfd, 2> polled{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
    // poll skips negative descriptors, so a closed stream drops out; a failed or interrupted poll
    // simply retries.
    if (poll(polled.data(), polled.size(), -1) < 0) continue;
    for (std::size_t stream = 0; stream < 2; ++stream) {
      if (fds[stream] < 0 || polled[stream].revents == 0) continue;
      const auto n = read(fds[stream], buffer.data(), buffer.size());
      // Both end-of-file and a read error close that stream for good.
      if (n <= 0) {
        close(fds[stream]);
        fds[stream] = -1;
        continue;
      }
      std::lock_guard lock(mutex_);
      text_.append(buffer.data(), static_cast<std::size_t>(n));
      // Each stream keeps its own partial line, so stdout and stderr fragments never merge, while
      // text_ keeps the raw bytes interleaved.
      pending[stream].append(buffer.data(), static_cast<std::size_t>(n));
      // For example, pending "ab\ncd" pushes "ab" and leaves "cd".
      for (auto end = pending[stream].find('\n'); end != std::string::npos; end = pending[stream].find('\n')) {
        lines_.push_back(pending[stream].substr(0, end));
        pending[stream].erase(0, end + 1);
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // An unterminated tail becomes a final line.
  for (auto& rest : pending)
    if (!rest.empty()) lines_.push_back(rest);
  streams_closed_ = true;
  changed_.notify_all();
}

std::optional<std::string> ClientProcess::wait_for_line(const std::function<bool(const std::string&)>& match,
                                                        std::chrono::milliseconds limit, std::size_t from) const {
  std::unique_lock lock(mutex_);
  const auto until = std::chrono::steady_clock::now() + limit;
  std::size_t next = from;
  while (true) {
    // `next` persists across wakeups, so lines already rejected are not matched again.
    for (; next < lines_.size(); ++next)
      if (match(lines_[next])) return lines_[next];
    if (streams_closed_) return std::nullopt;
    // Spurious wakeups just loop. On timeout, a last scan still catches lines that arrived just
    // before the deadline.
    if (changed_.wait_until(lock, until) == std::cv_status::timeout) {
      for (; next < lines_.size(); ++next)
        if (match(lines_[next])) return lines_[next];
      return std::nullopt;
    }
  }
}

std::vector<std::string> ClientProcess::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t ClientProcess::line_count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::string ClientProcess::output() const {
  std::lock_guard lock(mutex_);
  return text_;
}

bool ClientProcess::running() const {
  std::lock_guard lock(mutex_);
  return !exit_code_.has_value();
}

int ClientProcess::stop(int signal, std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    // Once the child has been reaped, its pid is not signalled again.
    if (exit_code_) return *exit_code_;
  }
  kill(child_, signal);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + grace;
  pid_t ended = 0;
  // This polls every 20 ms until the child ends or the grace time passes; with zero grace there is
  // a single check.
  while ((ended = waitpid(child_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bool killed = false;
  if (ended == 0) {
    kill(child_, SIGKILL);
    waitpid(child_, &status, 0);
    killed = true;
  }
  // For example, exit(3) gives 3, and death by SIGTERM gives -1.
  const int code = killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  // Joining after the child ends means lines() afterwards includes the flushed tail.
  if (reader_.joinable()) reader_.join();
  std::lock_guard lock(mutex_);
  exit_code_ = code;
  return code;
}

}  // namespace vexa_test
