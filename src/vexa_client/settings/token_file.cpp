/*
 * Reads a token file through read_small_file, refusing links and anything over longest_token_file,
 * and turns each failure into a NoToken kind: missing or unreadable from the read, then not_utf8,
 * then blank after trimming.
 */
#include "vexa_client/settings/token_file.hpp"

#include "vexa_client/settings/private_file.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_client {

std::expected<std::string, NoToken> read_token_file(const std::filesystem::path& path) {
  auto bytes = read_small_file(path, longest_token_file, Links::refuse);
  if (!bytes) {
    const auto kind = bytes.error().missing ? NoToken::Kind::missing : NoToken::Kind::unreadable;
    return std::unexpected(NoToken{kind, std::move(bytes.error().text)});
  }
  if (!vexa_core::text::is_valid_utf8(*bytes)) return std::unexpected(NoToken{NoToken::Kind::not_utf8, "в файле не текст UTF-8"});
  const auto trimmed = vexa_core::text::trim_white_space(*bytes);
  // Text of white space alone counts as blank, like an empty file.
  if (trimmed.empty()) return std::unexpected(NoToken{NoToken::Kind::blank, "файл пуст"});
  return std::string(trimmed);
}

}  // namespace vexa_client
