#include "vexa_client/settings/options.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "vexa_client/settings/environment.hpp"
#include "vexa_client/settings/private_file.hpp"
#include "vexa_client/settings/token_file.hpp"
#include "vexa_core/log.hpp"

namespace vexa_client {
namespace {

constexpr const char* log_target = "vexa_client";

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
  // Named by the user, so a link is followed; bounded and non-blocking all the same.
  auto bytes = read_small_file(*path, longest_tls_ca_file, Links::follow);
  if (!bytes) {
    vexa_core::log::logger(log_target)->error("не удалось прочитать VEXA_TLS_CA={}: {}", *path, bytes.error().text);
    return std::nullopt;
  }
  return std::move(*bytes);
}

// The player token: VEXA_TOKEN as it is, else the stored one, else a new one
// that is stored for the next start. The token itself never reaches a record.
std::string player_token() {
  if (auto from_environment = environment::text_value("VEXA_TOKEN")) return std::move(*from_environment);
  const auto directory = config_dir();
  if (!directory) return new_player_token();
  const auto path = *directory / player_token_file;
  auto stored = read_token_file(path);
  if (stored) return std::move(*stored);
  const auto log = vexa_core::log::logger(log_target);
  if (stored.error().kind == NoToken::Kind::unreadable) {
    // It may still hold the player's identity: kept, and a new token serves this run only.
    log->warn(fmt::runtime(token_not_read), path.string(), stored.error().why);
    return new_player_token();
  }
  std::string token = new_player_token();
  if (auto written = write_private_file(path, token); !written) {
    log->warn("токен не сохранён в {}: {}", path.string(), written.error());
  } else if (stored.error().kind != NoToken::Kind::missing) {
    log->warn("токен в {} заменён новым: {}", path.string(), stored.error().why);
  }
  return token;
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  if (auto base = absolute_base("XDG_CONFIG_HOME")) return *base / config_dir_name;
  if (auto home = absolute_base("HOME")) return *home / ".config" / config_dir_name;
  return std::nullopt;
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
