#pragma once
// The built client program running as a separate process while a test acts
// on it: its standard output and error are read on a thread of their own into
// lines the test can wait for, and it can be asked to end (a signal, then a
// kill after a grace time). The destructor kills a process still running.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa_test {

class ClientProcess {
 public:
  // Starts `program` with exactly `environment` (no inherited variables).
  // Throws std::runtime_error when the process cannot be started. With
  // `error_to`, standard error goes to that descriptor and is not read here;
  // the standard descriptors in `left_closed` are closed in the program.
  ClientProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, std::optional<int> error_to = std::nullopt,
                const std::vector<int>& left_closed = {});
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  // The first line from now on or earlier, at index `from` or later, for which
  // `match` holds; waits at most `limit`. Lines of both streams, in arrival order.
  std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& match,
                                           std::chrono::milliseconds limit, std::size_t from = 0) const;
  // Every whole line so far.
  std::vector<std::string> lines() const;
  std::size_t line_count() const;
  // Everything both streams wrote so far, for failure messages.
  std::string output() const;
  bool running() const;
  // The process id, to read its figures under /proc.
  pid_t pid() const { return child_; }

  // Sends `signal`, waits up to `grace` for the process to end, then kills it.
  // The exit code, or -1 when it had to be killed or died of a signal.
  int stop(int signal, std::chrono::milliseconds grace);

 private:
  void read_loop(int out_fd, int err_fd);

  pid_t child_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::string text_;
  bool streams_closed_ = false;
  std::optional<int> exit_code_;
};

}  // namespace vexa_test
