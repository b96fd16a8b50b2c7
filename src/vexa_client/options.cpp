#include "vexa_client/options.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <span>

#include "vexa_client/environment.hpp"
#include "vexa_client/private_file.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_client {
namespace {

constexpr const char* log_target = "vexa_client";

// The whole file as bytes; the error is the file system's text.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(std::strerror(errno));
  std::string bytes;
  std::array<char, 4096> block{};
  for (;;) {
    const ssize_t got = ::read(descriptor, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(descriptor);
      return std::unexpected(std::strerror(error));
    }
    if (got == 0) break;
    bytes.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return bytes;
}

// The trimmed text of a token file, or none when it cannot be read, is not
// UTF-8 or holds only white space.
std::optional<std::string> read_token_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes || !vexa_core::text::is_valid_utf8(*bytes)) return std::nullopt;
  const auto trimmed = vexa_core::text::trim_white_space(*bytes);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A configuration base as the XDG rules accept it: present, non-empty, absolute.
std::optional<std::filesystem::path> absolute_base(const char* variable) {
  const char* raw = std::getenv(variable);
  if (raw == nullptr) return std::nullopt;
  std::filesystem::path base(raw);
  if (!base.is_absolute()) return std::nullopt;
  return base;
}

void fill_random(std::span<unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without the kernel's random source no secret can be made; a guessable
      // token would be worse than stopping.
      vexa_core::log::logger(log_target)->critical("getrandom: {}", std::strerror(errno));
      std::abort();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
  }
}

std::string new_player_token() {
  std::array<unsigned char, 16> bytes{};
  fill_random(bytes);
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    token += digits[byte >> 4U];
    token += digits[byte & 0x0FU];
  }
  return token;
}

std::optional<std::string> read_tls_ca() {
  auto path = environment::text_value("VEXA_TLS_CA");
  if (!path) return std::nullopt;
  auto bytes = read_file_bytes(*path);
  if (!bytes) {
    vexa_core::log::logger(log_target)->error("не удалось прочитать VEXA_TLS_CA={}: {}", *path, bytes.error());
    return std::nullopt;
  }
  return std::move(*bytes);
}

// The player token: VEXA_TOKEN as it is, else the stored one, else a new one
// that is stored for the next start. The token itself never reaches a record.
std::string player_token() {
  if (auto from_environment = environment::text_value("VEXA_TOKEN")) return std::move(*from_environment);
  const auto directory = config_dir();
  if (directory) {
    if (auto stored = read_token_file(*directory / player_token_file)) return std::move(*stored);
  }
  std::string token = new_player_token();
  if (directory) {
    const auto path = *directory / player_token_file;
    if (auto written = write_private_file(path, token); !written)
      vexa_core::log::logger(log_target)->warn("токен не сохранён в {}: {}", path.string(), written.error());
  }
  return token;
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  if (auto base = absolute_base("XDG_CONFIG_HOME")) return *base / config_dir_name;
  if (auto home = absolute_base("HOME")) return *home / ".config" / config_dir_name;
  return std::nullopt;
}

std::optional<std::string> stored_device_token() {
  const auto directory = config_dir();
  if (!directory) return std::nullopt;
  auto token = read_token_file(*directory / device_token_file);
  if (!token || token->size() <= 3 || !token->starts_with(device_token_prefix)) return std::nullopt;
  return token;
}

net::ConnectOptions connect_options() {
  net::ConnectOptions options;
  options.tls_ca = read_tls_ca();
  options.play = environment::text_value("VEXA_PLAY").value_or("");
  options.name = environment::text_value("VEXA_NAME").value_or("");
  options.token = player_token();
  options.ticket = environment::text_value("VEXA_TICKET").value_or("");
  return options;
}

std::string hub_base() { return environment::non_blank_value("VEXA_HUB").value_or(std::string(builtin_hub_origin)); }

bool force_gl() { return environment::text_value("VEXA_BACKEND") == "gl"; }

}  // namespace vexa_client
