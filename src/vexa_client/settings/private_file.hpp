#pragma once
// The client's own small files: tokens it keeps for the user and the PEM bundle
// the user names. Writing a secret goes to a fresh temporary file beside the
// target, created exclusively and without following links, so a file or
// symbolic link planted there can neither widen its permissions nor redirect
// the secret; the rename then replaces the target whole, so a crash never
// leaves half a token. Reading takes only a regular file of bounded size and
// never waits: a FIFO, device or directory planted in a file's place, or a
// file grown huge, is refused instead of hanging the client or filling memory.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexa_client {

// Creates the missing directories of `path` (mode 0700), then writes `bytes`
// as `path` with mode 0600. The error is the file system's text.
std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes);

// Whether a symbolic link as the file itself is read through. Files the client
// keeps refuse one (it would send another file's contents); a path the user
// names follows one, as certificate bundles are often links.
enum class Links { refuse, follow };

struct ReadFailure {
  bool missing = false;  // no file at the path (nor a directory above it): nothing stood in the way
  std::string text;      // why, for a record; never any of the file's contents
};

// The whole file when it is a regular file of at most `longest` bytes.
std::expected<std::string, ReadFailure> read_small_file(const std::filesystem::path& path, std::size_t longest,
                                                        Links links);

}  // namespace vexa_client
