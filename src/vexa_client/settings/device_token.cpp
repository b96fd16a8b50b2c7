#include "vexa_client/settings/device_token.hpp"

#include "vexa_client/settings/options.hpp"
#include "vexa_client/settings/token_file.hpp"

namespace vexa_client {

static_assert(longest_token_file > hub::longest_device_token);

std::optional<std::string> read_device_token(const std::filesystem::path& path) {
  auto text = read_token_file(path);
  if (!text || !*text || !hub::is_usable_device_token(**text)) return std::nullopt;
  return std::move(**text);
}

std::optional<std::string> stored_device_token() {
  const auto directory = config_dir();
  if (!directory) return std::nullopt;
  return read_device_token(*directory / device_token_file);
}

}  // namespace vexa_client
