// Plain readings of the client's environment options and token files.

#include "vexa_client/options.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexa_client {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  if (auto xdg = variable("XDG_CONFIG_HOME")) return std::filesystem::path(*xdg) / "nimbra";
  if (auto home = variable("HOME")) return std::filesystem::path(*home) / ".config" / "nimbra";
  return std::nullopt;
}

std::optional<std::string> stored_device_token() {
  const auto dir = config_dir();
  if (!dir) return std::nullopt;
  const auto text = read_file(*dir / "device-token");
  if (!text) return std::nullopt;
  auto token = trimmed(*text);
  if (token.size() < device_token_prefix.size() || !token.starts_with(device_token_prefix)) return std::nullopt;
  return token;
}

net::ConnectOptions connect_options() {
  net::ConnectOptions options;
  if (auto path = variable("VEXA_TLS_CA")) options.tls_ca = read_file(*path);
  options.play = variable("VEXA_PLAY").value_or("");
  options.name = variable("VEXA_NAME").value_or("");
  options.token = variable("VEXA_TOKEN").value_or("");
  options.ticket = variable("VEXA_TICKET").value_or("");
  return options;
}

std::string hub_base() {
  if (auto hub = variable("VEXA_HUB"); hub && !blank(*hub)) return *hub;
  return "https://pelora.games";
}

bool force_gl() { return variable("VEXA_BACKEND") == std::optional<std::string>("gl"); }

}  // namespace vexa_client
