#pragma once
// Reading one of the small token files the client keeps for the user (the
// player token and the device token). Both are read the same way, so both
// take the same sizes, links and text.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace vexa_client {

// Token files are read only up to this size: a device token is at most
// hub::longest_device_token bytes, a made player token 32, and the rest leaves
// room for white space around a token written by hand. Anything longer is not
// a token, and reading it whole would only fill memory.
inline constexpr std::size_t longest_token_file = 4096;

// A token file that is there but cannot be read (a link, not a regular file,
// too large, a read error). It is reported when found, and must be kept, since
// it may still hold the user's token.
struct KeptFile {};

// A token file's text trimmed of white space at both ends, or none when the
// file is missing, not UTF-8 or blank: nothing worth keeping is there. Only a
// regular file of at most longest_token_file bytes is read, never through a
// symbolic link; any other file found there gets a warn record.
std::expected<std::optional<std::string>, KeptFile> read_token_file(const std::filesystem::path& path);

}  // namespace vexa_client
