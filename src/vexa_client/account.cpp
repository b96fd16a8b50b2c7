#include "vexa_client/account.hpp"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/hub/sign_in.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_core/text/escapes.hpp"

namespace vexa_client {
namespace {

// Every line may carry the hub's words (an error, a nick): written with its
// control characters escaped, it stays one line and sends the terminal no
// escape sequence.
void line(std::ostream& stream, const std::string& text) {
  stream << vexa_core::text::escaped(text) << '\n' << std::flush;
}

// A nick is a few dozen characters; the hub may send megabytes.
constexpr std::size_t longest_shown_name = 64;

// The first `longest_shown_name` characters of a name and "…" when it is longer.
std::string shown_name(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if ((static_cast<unsigned char>(name[at]) & 0xC0U) == 0x80U) continue;  // inside a character
    if (characters == longest_shown_name) return std::string(name.substr(0, at)) + "…";
    ++characters;
  }
  return std::string(name);
}

constexpr std::string_view login_failed = "вход не удался: ";
constexpr std::string_view logout_failed = "выход не удался: ";

int login(const hub::Hub& hub, const std::string& base, const std::filesystem::path& token_file, std::ostream& out,
          std::ostream& err) {
  const bool open_browser = std::getenv("VEXA_NO_BROWSER") == nullptr;
  auto signed_in = hub.sign_in(hub::device_label(), [&](const std::string& address) {
    line(out, "Вход в приложение: " + address);
    if (!open_browser) return;
    if (auto opened = hub::open_in_browser(address); !opened) {
      line(err, fmt::format("браузер не открылся ({}): откройте адрес выше сами", opened.error()));
    }
  });
  if (!signed_in) {
    line(err, std::string(login_failed) + signed_in.error());
    return 1;
  }
  if (auto saved = hub::save_device_token(token_file, signed_in->token); !saved) {
    line(err, fmt::format("токен не сохранён в {}: {}", token_file.string(), saved.error()));
    return 1;
  }
  line(out, fmt::format("Вошли как {} на {}", shown_name(signed_in->name), base));
  return 0;
}

int logout(const hub::Hub& hub, const std::filesystem::path& token_file, std::ostream& out, std::ostream& err) {
  const auto token = read_device_token_file(token_file);
  if (!token) {
    // The device may be signed in all the same: nothing was revoked.
    line(err, std::string(logout_failed) + fmt::format(fmt::runtime(token_not_read), token_file.string(), token.error()));
    return 1;
  }
  if (!*token) {
    line(out, "Приложение и так не входило");
    return 0;
  }
  if (auto done = hub.sign_out(**token); !done) {
    line(err, std::string(logout_failed) + done.error());
    return 1;
  }
  std::error_code ignored;
  std::filesystem::remove(token_file, ignored);
  line(out, "Вышли: устройство отозвано");
  return 0;
}

}  // namespace

int account_command(bool signing_in, std::ostream& out, std::ostream& err, const hub::Limits& limits) try {
  const std::string base = hub_base();
  auto options = connect_options();  // also makes the player token when there is none
  const hub::Hub hub(base, hub::Auth{hub::Auth::Guest{}}, std::move(options.tls_ca), limits);
  const auto dir = config_dir();
  if (!dir) {
    line(err, "нет папки настроек: не заданы ни XDG_CONFIG_HOME, ни HOME");
    return 1;
  }
  const auto token_file = *dir / device_token_file;
  return signing_in ? login(hub, base, token_file, out, err) : logout(hub, token_file, out, err);
} catch (...) {
  line(err, std::string(signing_in ? login_failed : logout_failed) + hub::thrown_text());
  return 1;
}

}  // namespace vexa_client
