// Standard descriptors a launcher left closed are filled with /dev/null, and
// the program's next file takes descriptor 3 instead of standing in for one of
// them. Each case runs in a child process, whose descriptors are its own.

#include "vexa_core/standard_descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace {

// What a child found wrong, as its exit status.
enum Outcome : int {
  fine = 0,
  refused = 10,
  not_null = 11,      // a closed descriptor is not /dev/null afterwards
  wrong_mode = 12,    // /dev/null opened for the wrong direction
  open_changed = 13,  // a descriptor that was open is something else now
  next_not_three = 14,
};

bool is_dev_null(int descriptor) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error) == "/dev/null";
}

int child_run(const std::vector<int>& closed) {
  close_range(3, ~0U, 0);
  // Open descriptors that are no /dev/null, to see them kept as they are.
  std::array<struct stat, 3> before{};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    const int other = open("/proc/self/exe", O_RDONLY);
    dup2(other, descriptor);
    close(other);
    fstat(descriptor, &before[descriptor]);
  }
  for (int descriptor : closed) close(descriptor);

  if (!vexa_core::open_closed_standard_descriptors()) return refused;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    const bool was_closed = std::ranges::find(closed, descriptor) != closed.end();
    if (was_closed) {
      if (!is_dev_null(descriptor)) return not_null;
      const int mode = fcntl(descriptor, F_GETFL) & O_ACCMODE;
      if (mode != (descriptor == 0 ? O_RDONLY : O_WRONLY)) return wrong_mode;
    } else {
      struct stat now {};
      if (fstat(descriptor, &now) != 0 || now.st_ino != before[descriptor].st_ino ||
          now.st_dev != before[descriptor].st_dev)
        return open_changed;
    }
  }
  const int next = open("/proc/self/exe", O_RDONLY);
  return next == 3 ? fine : next_not_three;
}

TEST(StandardDescriptors, ClosedOnesBecomeDevNullAndTheNextFileIsThree) {
  struct Case {
    const char* name;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"none closed", {}},
      {"standard error closed", {2}},
      {"standard output closed", {1}},
      {"input and error closed", {0, 2}},
      {"all three closed", {0, 1, 2}},
  };
  for (const Case& run : cases) {
    SCOPED_TRACE(run.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(child_run(run.closed));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), fine);
  }
}

}  // namespace
