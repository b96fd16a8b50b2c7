/*
 * Reads the device-token file through read_token_file and sorts the result three ways: a usable
 * token, nothing there, or a reason it cannot be used. read_device_token turns the reason into a
 * warn record, and stored_device_token points it at the configuration directory.
 */
#include "vexa_client/settings/device_token.hpp"

#include <fmt/format.h>

#include "vexa_client/settings/options.hpp"
#include "vexa_client/settings/token_file.hpp"
#include "vexa_core/log.hpp"

namespace vexa_client {

// The file's own read limit stays above the token limit, so the length check below is the one that
// applies to a token.
static_assert(longest_token_file > hub::longest_device_token);

std::expected<std::optional<std::string>, std::string> read_device_token_file(const std::filesystem::path& path) {
  auto text = read_token_file(path);
  if (!text) {
    // Only an unreadable file is an error; a missing, blank or non-UTF-8 file means no token.
    if (text.error().kind == NoToken::Kind::unreadable) return std::unexpected(std::move(text.error().why));
    return std::nullopt;
  }
  if (!text->starts_with(hub::device_token_prefix)) return std::nullopt;
  // This is checked before the characters, so an overlong token is reported by its limit.
  if (text->size() > hub::longest_device_token) return std::unexpected(fmt::format("токен длиннее {} байт", hub::longest_device_token));
  if (!hub::is_usable_device_token(*text)) return std::unexpected(std::string("в токене недопустимые символы"));
  return std::optional<std::string>(std::move(*text));
}

std::optional<std::string> read_device_token(const std::filesystem::path& path) {
  auto token = read_device_token_file(path);
  if (token) return std::move(*token);
  // The record carries the path and the reason, never the file's contents.
  vexa_core::log::logger("vexa_client")->warn(fmt::runtime(token_not_read), path.string(), token.error());
  return std::nullopt;
}

std::optional<std::string> stored_device_token() {
  const auto directory = config_dir();
  if (!directory) return std::nullopt;
  return read_device_token(*directory / device_token_file);
}

}  // namespace vexa_client
