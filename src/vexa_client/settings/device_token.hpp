#pragma once
// The device token: what counts as one, both where the hub grants one and
// where the token file is read, and the one reader of that file. A token is: the hub's prefix, a bounded length (the token travels in
// every request's Authorization header), and visible ASCII characters only: no
// blank or control character inside (a line feed would become another header),
// nor any beyond ASCII, where a no-break space or a next-line control would
// hide in the bytes of a UTF-8 character.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_client::hub {

// The hub puts these four characters in front of every device token it issues.
inline constexpr std::string_view device_token_prefix = "nbd_";
static_assert(device_token_prefix.size() == 4);

// Far above any token the hub issues, far below a header line's limit.
inline constexpr std::size_t longest_device_token = 2048;

// True when the text, as it stands (already trimmed), may be stored and sent.
constexpr bool is_usable_device_token(std::string_view token) {
  if (token.size() > longest_device_token || !token.starts_with(device_token_prefix)) return false;
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

}  // namespace vexa_client::hub

namespace vexa_client {

// The device token a file holds: its UTF-8 text trimmed of white space at both
// ends. None when nothing of the hub's is there (no file, a blank one, not
// UTF-8, a text without the hub's prefix); why, when the file is there but
// cannot be read, or holds a text with the prefix that is no usable token
// (hub::is_usable_device_token): the user may be signed in all the same. The
// file is read as every token file is (read_token_file).
std::expected<std::optional<std::string>, std::string> read_device_token_file(const std::filesystem::path& path);

// The same with a file that cannot be used reported as a warn record: none.
std::optional<std::string> read_device_token(const std::filesystem::path& path);

// The device token of the "device-token" file in the configuration directory, or none.
std::optional<std::string> stored_device_token();

}  // namespace vexa_client
