#include "vexa_client/support/hub_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vexa_test {

ProcessResult run_client(const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         const std::function<void(const std::string&)>& on_out_line,
                         std::chrono::milliseconds patience) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int error = posix_spawn(&child, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (error != 0) throw std::runtime_error("spawn failed");

  ProcessResult result;
  std::string pending_line;
  const auto until = std::chrono::steady_clock::now() + patience;
  bool out_open = true;
  bool err_open = true;
  bool killed = false;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      killed = true;
      break;
    }
    poll(fds, 2, static_cast<int>(left.count()));
    char buffer[4096];
    if (fds[0].revents != 0) {
      const auto n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) {
        out_open = false;
      } else {
        result.out.append(buffer, static_cast<std::size_t>(n));
        pending_line.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending_line.find('\n'); end != std::string::npos; end = pending_line.find('\n')) {
          const std::string line = pending_line.substr(0, end);
          pending_line.erase(0, end + 1);
          if (on_out_line) on_out_line(line);
        }
      }
    }
    if (fds[1].revents != 0) {
      const auto n = read(err_pipe[0], buffer, sizeof buffer);
      if (n <= 0) {
        err_open = false;
      } else {
        result.err.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  return result;
}

}  // namespace vexa_test
