#include "vexa_core/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexa_core {

std::expected<void, std::string> open_closed_standard_descriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened == -1) return std::unexpected(std::string("/dev/null: ") + std::strerror(errno));
    // The lowest free descriptor is this one, as those below are open by now;
    // moved all the same should it not be.
    if (opened != descriptor) {
      const int moved = dup2(opened, descriptor);
      const int error = errno;
      close(opened);
      if (moved != descriptor) return std::unexpected(std::string("/dev/null: ") + std::strerror(error));
    }
  }
  return {};
}

}  // namespace vexa_core
