#include "vexa_client/private_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa_client {

namespace {

std::string system_error_text(int error) { return std::strerror(error); }

// mkdir -p with 0700 for every directory it makes; existing ones are kept as they are.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& directory) {
  if (directory.empty()) return {};
  std::filesystem::path partial;
  for (const auto& component : directory) {
    partial /= component;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return std::unexpected(partial.string() + ": " + system_error_text(errno));
  }
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return std::unexpected(system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(directory.string() + ": " + system_error_text(ENOTDIR));
  return {};
}

std::expected<void, std::string> write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  if (auto made = create_private_directories(path.parent_path()); !made) return made;

  std::filesystem::path temporary = path;
  temporary += ".tmp";
  // A stale temporary file (or a link planted in its place) is removed, never opened.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return std::unexpected(system_error_text(errno));

  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(system_error_text(errno));
  // The umask may only have narrowed the mode; make it exactly owner read and write.
  std::expected<void, std::string> result;
  if (::fchmod(descriptor, 0600) != 0) result = std::unexpected(system_error_text(errno));
  if (result) result = write_all(descriptor, bytes);
  if (result && ::fsync(descriptor) != 0) result = std::unexpected(system_error_text(errno));
  if (::close(descriptor) != 0 && result) result = std::unexpected(system_error_text(errno));
  if (result && ::rename(temporary.c_str(), path.c_str()) != 0) result = std::unexpected(system_error_text(errno));
  if (!result) ::unlink(temporary.c_str());
  return result;
}

}  // namespace vexa_client
