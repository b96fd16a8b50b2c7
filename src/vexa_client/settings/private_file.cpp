#include "vexa_client/settings/private_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Closes the descriptor on every way out of a reader.
struct OpenFile {
  int descriptor;
  explicit OpenFile(int opened) : descriptor(opened) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(descriptor); }
};

std::unexpected<ReadFailure> read_failure(std::string text) { return std::unexpected(ReadFailure{false, std::move(text)}); }

// Named as the file's limit: a token inside the file has a limit of its own.
std::string too_large_text(std::size_t longest) {
  std::string text = "файл больше ";
  text.append(std::to_string(longest)).append(" байт");
  return text;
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
  // A stale temporary file (or a link planted in its place) is removed, never
  // opened. What stands in the way there is named, as the target is not at fault.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(temporary.string() + ": " + system_error_text(errno));
  }

  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(temporary.string() + ": " + system_error_text(errno));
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

std::expected<std::string, ReadFailure> read_small_file(const std::filesystem::path& path, std::size_t longest,
                                                        Links links) {
  // Non-blocking so that opening a FIFO returns at once instead of waiting for a writer.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  const int opened = ::open(path.c_str(), flags);
  if (opened < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return std::unexpected(ReadFailure{true, system_error_text(error)});
    if (error == ELOOP && links == Links::refuse) return read_failure("символическая ссылка");
    return read_failure(system_error_text(error));
  }
  const OpenFile file(opened);

  struct stat info {};
  if (::fstat(file.descriptor, &info) != 0) return read_failure(system_error_text(errno));
  if (S_ISDIR(info.st_mode)) return read_failure(system_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return read_failure("не обычный файл");
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > longest) return read_failure(too_large_text(longest));

  // The size may change while the file is read: the bound holds for what is read, not what was announced.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > longest) return read_failure(too_large_text(longest));
      bytes.resize(std::min(longest + 1, bytes.size() * 2));
    }
    const ssize_t got = ::read(file.descriptor, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_failure(system_error_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace vexa_client
