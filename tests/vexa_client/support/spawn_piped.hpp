#pragma once
// Starts a program with its standard output and error on pipes and its input
// on /dev/null; the test reads both pipes.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vexa_test {

struct PipedChild {
  pid_t pid = -1;
  int out = -1;  // read ends, owned by the caller
  int err = -1;
};

// Throws when the pipes or the process cannot be made. With `error_to`, the
// program's standard error is that descriptor instead of a pipe (`err` is -1):
// a pipe the test never reads, or one whose reader is gone. The standard
// descriptors in `left_closed` (0, 1, 2) are closed in the program, as a
// launcher may leave them (`program 2>&-`); their pipes then see nothing.
PipedChild spawn_piped(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, std::optional<int> error_to = std::nullopt,
                       const std::vector<int>& left_closed = {});

}  // namespace vexa_test
