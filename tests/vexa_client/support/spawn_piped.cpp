/*
 * Launches a program with posix_spawn so that its standard input reads /dev/null and its output
 * and error go to pipes the caller reads, or its error goes to a descriptor the caller supplies.
 * Pipes are made close-on-exec, so the child receives them only through the dup2 actions. The
 * parent closes its write ends after spawning, and a failed spawn closes every descriptor this
 * call opened before throwing.
 */
#include "vexa_client/support/spawn_piped.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace vexa_test {

PipedChild spawn_piped(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, std::optional<int> error_to,
                       const std::vector<int>& left_closed) {
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (pipe2(out_pipe.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (error_to) {
    // No error pipe is made: the child's descriptor 2 becomes error_to, and the -1 read end is
    // what the caller gets back as err.
    err_pipe = {-1, *error_to};
  } else if (pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // These closes come after the dup2 actions, so closing 1 or 2 takes that pipe away from the
  // child again.
  for (const int standard : left_closed) posix_spawn_file_actions_addclose(&actions, standard);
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
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Without the parent's write ends, reads see end of file once the child and its descendants
  // exit; error_to stays open because the caller owns it.
  close(out_pipe[1]);
  if (!error_to) close(err_pipe[1]);
  if (error != 0) {
    close(out_pipe[0]);
    if (!error_to) close(err_pipe[0]);
    throw std::runtime_error("cannot start " + program);
  }
  return {child, out_pipe[0], err_pipe[0]};
}

}  // namespace vexa_test
