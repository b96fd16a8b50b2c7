#include "vexa_client/support/client_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace vexa_test {

ClientProcess::ClientProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (pipe2(out_pipe.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The test's own sockets (a test server's listener above all) are not the
  // program's: inherited, they would outlive the server the test stops.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int error = posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (error != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + program);
  }
  reader_ = std::thread([this, out = out_pipe[0], err = err_pipe[0]] { read_loop(out, err); });
}

ClientProcess::~ClientProcess() {
  if (running()) stop(SIGKILL, std::chrono::milliseconds(0));
  if (reader_.joinable()) reader_.join();
}

void ClientProcess::read_loop(int out_fd, int err_fd) {
  std::array<std::string, 2> pending;
  std::array<int, 2> fds{out_fd, err_fd};
  std::array<char, 4096> buffer{};
  while (fds[0] >= 0 || fds[1] >= 0) {
    std::array<pollfd, 2> polled{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
    if (poll(polled.data(), polled.size(), -1) < 0) continue;
    for (std::size_t stream = 0; stream < 2; ++stream) {
      if (fds[stream] < 0 || polled[stream].revents == 0) continue;
      const auto n = read(fds[stream], buffer.data(), buffer.size());
      if (n <= 0) {
        close(fds[stream]);
        fds[stream] = -1;
        continue;
      }
      std::lock_guard lock(mutex_);
      text_.append(buffer.data(), static_cast<std::size_t>(n));
      pending[stream].append(buffer.data(), static_cast<std::size_t>(n));
      for (auto end = pending[stream].find('\n'); end != std::string::npos; end = pending[stream].find('\n')) {
        lines_.push_back(pending[stream].substr(0, end));
        pending[stream].erase(0, end + 1);
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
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
    for (; next < lines_.size(); ++next)
      if (match(lines_[next])) return lines_[next];
    if (streams_closed_) return std::nullopt;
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
    if (exit_code_) return *exit_code_;
  }
  kill(child_, signal);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + grace;
  pid_t ended = 0;
  while ((ended = waitpid(child_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bool killed = false;
  if (ended == 0) {
    kill(child_, SIGKILL);
    waitpid(child_, &status, 0);
    killed = true;
  }
  const int code = killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  if (reader_.joinable()) reader_.join();
  std::lock_guard lock(mutex_);
  exit_code_ = code;
  return code;
}

}  // namespace vexa_test
