/*
 * Starts a program through spawn_piped and drains its standard output and error with poll until
 * both pipes reach end of file or the deadline passes, then reaps the child. Standard output is
 * kept whole and is also split into lines for the callback; standard error is only collected.
 */
#include "vexa_client/support/hub_process.hpp"

#include "vexa_client/support/spawn_piped.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vexa_test {

ProcessResult run_client(const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         const std::function<void(const std::string&)>& on_out_line,
                         std::chrono::milliseconds patience) {
  const PipedChild started = spawn_piped(program, arguments, environment);
  const pid_t child = started.pid;

  ProcessResult result;
  std::string pending_line;
  const auto until = std::chrono::steady_clock::now() + patience;
  bool out_open = true;
  bool err_open = true;
  bool killed = false;
  while (out_open || err_open) {
    // A closed pipe's slot gets descriptor -1, which poll ignores, so only open pipes are watched.
    pollfd fds[2] = {{out_open ? started.out : -1, POLLIN, 0}, {err_open ? started.err : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // When patience runs out, the child is killed and the loop ends even if the pipes still hold
    // data; exit_code then becomes -1.
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      killed = true;
      break;
    }
    // The wait is capped at the time left. A hang-up also sets revents, and the read that follows
    // returns 0, which marks that pipe closed.
    poll(fds, 2, static_cast<int>(left.count()));
    char buffer[4096];
    if (fds[0].revents != 0) {
      const auto n = read(started.out, buffer, sizeof buffer);
      if (n <= 0) {
        out_open = false;
      } else {
        result.out.append(buffer, static_cast<std::size_t>(n));
        pending_line.append(buffer, static_cast<std::size_t>(n));
        // Each complete line goes to the handler without its '\n'. For "ab\ncd", "ab" goes out and
        // "cd" waits for more bytes; a last piece without a newline never reaches the handler.
        for (auto end = pending_line.find('\n'); end != std::string::npos; end = pending_line.find('\n')) {
          const std::string line = pending_line.substr(0, end);
          pending_line.erase(0, end + 1);
          // The handler runs on this thread, so time spent in it delays draining both pipes and
          // counts against patience.
          if (on_out_line) on_out_line(line);
        }
      }
    }
    if (fds[1].revents != 0) {
      const auto n = read(started.err, buffer, sizeof buffer);
      if (n <= 0) {
        err_open = false;
      } else {
        result.err.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close(started.out);
  close(started.err);
  int status = 0;
  // Reaping even after SIGKILL keeps the child from remaining a zombie.
  waitpid(child, &status, 0);
  // Both a kill and a death by signal give -1; otherwise the result is the child's exit status.
  result.exit_code = killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  return result;
}

}  // namespace vexa_test
