#pragma once
// Writing a secret (a token) to a file only the current user can read. The
// bytes go to a fresh temporary file beside the target, created exclusively
// and without following links, so a file or symbolic link planted there can
// neither widen its permissions nor redirect the secret; the rename then
// replaces the target whole, so a crash never leaves half a token.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexa_client {

// Creates the missing directories of `path` (mode 0700), then writes `bytes`
// as `path` with mode 0600. The error is the file system's text.
std::expected<void, std::string> write_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vexa_client
