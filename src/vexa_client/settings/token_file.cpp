#include "vexa_client/settings/token_file.hpp"

#include "vexa_client/settings/private_file.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_client {

std::expected<std::optional<std::string>, KeptFile> read_token_file(const std::filesystem::path& path) {
  const auto bytes = read_small_file(path, longest_token_file, Links::refuse);
  if (!bytes) {
    if (bytes.error().missing) return std::optional<std::string>();
    vexa_core::log::logger("vexa_client")->warn("токен не прочитан из {}: {}", path.string(), bytes.error().text);
    return std::unexpected(KeptFile{});
  }
  if (!vexa_core::text::is_valid_utf8(*bytes)) return std::optional<std::string>();
  const auto trimmed = vexa_core::text::trim_white_space(*bytes);
  if (trimmed.empty()) return std::optional<std::string>();
  return std::optional<std::string>(trimmed);
}

}  // namespace vexa_client
