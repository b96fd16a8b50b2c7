#pragma once
// Reading one of the small token files the client keeps for the user (the
// player token and the device token). Both are read the same way, so both
// take the same sizes, links and text.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexa_client {

// Token files are read only up to this size: a device token is at most
// hub::longest_device_token bytes, a made player token 32, and the rest leaves
// room for white space around a token written by hand. Anything longer is not
// a token, and reading it whole would only fill memory.
inline constexpr std::size_t longest_token_file = 4096;

// The record, or the account command's line, of a token file that is there
// but cannot be used: its path and why.
inline constexpr std::string_view token_not_read = "токен не прочитан из {}: {}";

// Why a token file gives no token.
struct NoToken {
  enum class Kind {
    missing,     // no file (nor a directory above it): nothing stood in the way
    not_utf8,    // its bytes are not UTF-8 text
    blank,       // empty, or white space only
    unreadable,  // there but not read (a link, not a regular file, too large, a read error)
  };
  Kind kind = Kind::missing;
  std::string why;  // for a record; never any of the file's contents
};

// A token file's text trimmed of white space at both ends, or why there is
// none. Only a regular file of at most longest_token_file bytes is read, never
// through a symbolic link. An unreadable file may still hold the user's token:
// callers keep it.
std::expected<std::string, NoToken> read_token_file(const std::filesystem::path& path);

}  // namespace vexa_client
