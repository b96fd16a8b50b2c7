#include "vexa_client/menu/menu.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "vexa_client/hub/background.hpp"
#include "vexa_client/hub/sign_in.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/version.hpp"
#include "vexa_render/ui/painter.hpp"

namespace vexa_client::menu {
namespace {

namespace ui = vexa_render::ui;

constexpr glm::vec4 backdrop_colour{0.03F, 0.04F, 0.06F, 0.65F};
constexpr glm::vec4 panel_colour{0.04F, 0.05F, 0.07F, 0.72F};
constexpr glm::vec4 main_text{1.0F, 1.0F, 1.0F, 1.0F};
constexpr glm::vec4 secondary_text{0.75F, 0.79F, 0.86F, 1.0F};
constexpr glm::vec4 warning_text{1.0F, 0.86F, 0.35F, 1.0F};
constexpr glm::vec4 main_button{0.16F, 0.36F, 0.78F, 0.95F};
constexpr glm::vec4 quiet_button{0.10F, 0.12F, 0.16F, 0.85F};
constexpr glm::vec4 disabled_button{0.10F, 0.12F, 0.16F, 0.45F};

constexpr std::size_t longest_shown_address = 90;

// The first `characters` characters of UTF-8 text and "…" when it is longer.
std::string shortened(std::string_view text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == characters) return std::string(text.substr(0, i)) + "…";
    ++count;
  }
  return std::string(text);
}

void text(ui::UiPainter& painter, float x, float y, float size, glm::vec4 colour, std::string_view words,
          ui::Align align = ui::align_start) {
  painter.text({x, y}, size, colour, align, vexa_render::ui::TextStyle::Plain, words);
}

}  // namespace

std::string shown_address(std::string_view base) {
  while (base.starts_with("https://")) base.remove_prefix(8);
  while (base.starts_with("http://")) base.remove_prefix(7);
  return std::string(base);
}

Menu::Menu(std::string_view hub_base, std::optional<std::string> tls_ca,
           std::optional<std::filesystem::path> token_path, std::string guest_token, std::string guest_name,
           bool open_browser, hub::Limits limits)
    : hub_(hub_base, hub::Auth{hub::Auth::Guest{guest_token, guest_name}}, std::move(tls_ca), limits),
      guest_token_(std::move(guest_token)),
      guest_name_(std::move(guest_name)),
      token_path_(std::move(token_path)),
      open_browser_(open_browser) {
  if (token_path_) device_token_ = read_device_token(*token_path_);
  refresh();
}

void Menu::refresh() {
  games_task_ = hub::in_background([hub = hub_] { return hub.games(); });
  if (device_token_) {
    who_task_ = hub::in_background([hub = hub_, token = *device_token_] { return hub.who(token); });
  }
}

void Menu::poll() {
  if (games_task_) {
    if (auto result = games_task_->try_pop()) {
      games_task_.reset();
      games_ = std::move(*result);
    }
  }
  if (who_task_) {
    if (auto result = who_task_->try_pop()) {
      who_task_.reset();
      if (*result) {
        user_name_ = std::move(**result);
      } else {
        // Only the hub's own "not signed in" forgets the token: an unreachable
        // hub or a failing server says nothing about whether it is still good.
        if (result->error() == hub::sign_in_again) forget_token();
        notice_ = result->error();
      }
    }
  }
  if (sign_in_task_) {
    if (auto result = sign_in_task_->try_pop()) {
      sign_in_task_.reset();
      {
        std::lock_guard lock(sign_in_slot_->mutex);
        sign_in_slot_->url.reset();
      }
      if (!*result) {
        notice_ = "Вход не удался: " + result->error();
      } else {
        if (token_path_) {
          if (auto saved = hub::save_device_token(*token_path_, (*result)->token); !saved) {
            vexa_core::log::logger("vexa_client::menu")->warn("токен устройства не сохранён: {}", saved.error());
          }
        }
        notice_ = "Вошли как " + (*result)->name;
        device_token_ = std::move((*result)->token);
        user_name_ = std::move((*result)->name);
      }
    }
  }
  if (sign_out_task_) {
    if (auto result = sign_out_task_->try_pop()) {
      sign_out_task_.reset();
      if (*result) {
        forget_token();
        notice_ = "Вышли: на этом компьютере вы снова гость";
      } else {
        notice_ = "Выход не удался: " + result->error();
      }
    }
  }
}

std::expected<void, std::string> Menu::forget_token() {
  device_token_.reset();
  user_name_.reset();
  if (!token_path_) return {};
  std::error_code error;
  std::filesystem::remove(*token_path_, error);
  if (error) return std::unexpected(error.message());
  return {};
}

void Menu::show(std::string words) { notice_ = std::move(words); }

std::optional<std::string> Menu::sign_in_url() const {
  std::lock_guard lock(sign_in_slot_->mutex);
  return sign_in_slot_->url;
}

std::optional<Choice> Menu::click(float x, float y) {
  const auto hit = std::find_if(buttons_.begin(), buttons_.end(), [&](const Button& button) {
    const auto& r = button.rect;
    return r.left <= x && x <= r.left + r.width && r.top <= y && y <= r.top + r.height;
  });
  if (hit == buttons_.end()) return std::nullopt;
  const Act act = hit->act;
  switch (act.kind) {
    case Act::Kind::SignIn: {
      if (sign_in_task_) return std::nullopt;
      notice_ = "Подтвердите вход в браузере";
      sign_in_task_ = hub::in_background([hub = hub_, slot = sign_in_slot_, open = open_browser_] {
        return hub.sign_in(hub::device_label(), [&](const std::string& address) {
          const auto log = vexa_core::log::logger("vexa_client::menu");
          log->info("вход в приложение: {}", address);
          {
            std::lock_guard lock(slot->mutex);
            slot->url = address;
          }
          if (!open) return;
          if (auto opened = hub::open_in_browser(address); !opened) log->warn("браузер не открылся: {}", opened.error());
        });
      });
      return std::nullopt;
    }
    case Act::Kind::SignOut:
      if (!sign_out_task_ && device_token_) {
        sign_out_task_ = hub::in_background([hub = hub_, token = *device_token_] { return hub.sign_out(token); });
      }
      return std::nullopt;
    case Act::Kind::Refresh:
      notice_.reset();
      refresh();
      return std::nullopt;
    case Act::Kind::Offline:
      return Choice{Choice::Kind::Offline, {}};
    case Act::Kind::Play:
      return Choice{Choice::Kind::Play, act.slug};
  }
  return std::nullopt;
}

hub::HubTickets Menu::tickets(const std::string& slug) const {
  hub::Auth auth = device_token_ ? hub::Auth{hub::Auth::Device{*device_token_}}
                                 : hub::Auth{hub::Auth::Guest{guest_token_, guest_name_}};
  return hub::HubTickets(hub::Hub(hub_.base, std::move(auth), hub_.tls_ca, hub_.limits), slug);
}

float Menu::button(ui::UiPainter& painter, float right, float top, float s, std::string_view caption, Act act,
                   bool enabled, bool quiet) {
  const glm::vec2 size = painter.measure(caption, 17.0F * s);
  const float width = size.x + 2.0F * 18.0F * s;
  const float height = 40.0F * s;
  const float left = right - width;
  const glm::vec4 colour = !enabled ? disabled_button : (quiet ? quiet_button : main_button);
  painter.rect({left, top}, {width, height}, 10.0F * s, colour);
  text(painter, left + 18.0F * s, top + (height - size.y) * 0.5F, 17.0F * s, enabled ? main_text : secondary_text,
       caption);
  if (enabled) buttons_.push_back(Button{Rect{left, top, width, height}, std::move(act)});
  return left;
}

void Menu::draw(ui::UiPainter& painter, float s) {
  buttons_.clear();
  const glm::vec2 screen = painter.screen();
  const float W = screen.x;
  const float H = screen.y;
  painter.rect({0.0F, 0.0F}, {W, H}, 0.0F, backdrop_colour);

  const float e = std::min(48.0F * s, 0.06F * H);
  const float g = std::min(760.0F * s, W - 32.0F * s);
  const float P = (W - g) * 0.5F;
  const std::vector<hub::Listing>* listed = games_ && *games_ ? &**games_ : nullptr;
  const float n = listed ? static_cast<float>(listed->size()) : 0.0F;
  const float h = std::min(n * 58.0F * s + 300.0F * s, H - 2.0F * e);
  const float B = e + h;
  painter.rect({P, e}, {g, h}, 18.0F * s, panel_colour);
  const float u = P + 24.0F * s;
  const float R = P + g - 24.0F * s;
  const float t = e + 24.0F * s;

  text(painter, u, t, 30.0F * s, main_text, "Игры Pelora");
  const std::string address = shown_address(hub_.base);
  text(painter, R, t + 8.0F * s, 15.0F * s, secondary_text, address, ui::align_end);

  std::string status;
  if (!device_token_) {
    status = sign_in_task_ ? "Ждём подтверждения входа в браузере…" : "Вы играете гостем";
  } else {
    status = user_name_ ? "Вы вошли как " + *user_name_ : "Проверяем вход…";
  }
  text(painter, u, t + 58.0F * s, 18.0F * s, main_text, status);

  const bool account_free = !sign_in_task_ && !sign_out_task_;
  if (device_token_) {
    button(painter, R, t + 50.0F * s, s, "Выйти", Act{Act::Kind::SignOut, {}}, account_free, false);
  } else {
    button(painter, R, t + 50.0F * s, s, "Войти", Act{Act::Kind::SignIn, {}}, account_free, false);
  }

  float y = t + 96.0F * s;
  if (auto url = sign_in_url()) {
    text(painter, u, y, 13.0F * s, secondary_text, "Адрес входа: " + shortened(*url, longest_shown_address));
    y += 24.0F * s;
  }
  if (notice_) {
    text(painter, u, y, 16.0F * s, warning_text, *notice_);
    y += 30.0F * s;
  }

  bool playable = true;
  if (listed) {
    const auto other = std::find_if(listed->begin(), listed->end(), [](const hub::Listing& listing) {
      return listing.protocol && *listing.protocol != hub::PROTOCOL;
    });
    if (other != listed->end()) {
      playable = false;
      text(painter, u, y, 16.0F * s, warning_text,
           fmt::format("Версия клиента не подходит стенду (протокол {}, на стенде {}): скачайте клиент заново на {}/app",
                       hub::PROTOCOL, *other->protocol, address));
      y += 30.0F * s;
    }
  }

  y += 8.0F * s;
  if (!games_) {
    text(painter, u, y, 18.0F * s, secondary_text, "Загружаем игры…");
  } else if (!*games_) {
    text(painter, u, y, 16.0F * s, warning_text, "Список игр: " + games_->error());
  } else if (listed->empty()) {
    text(painter, u, y, 18.0F * s, secondary_text, "Опубликованных игр пока нет");
  }
  if (listed) {
    for (const auto& listing : *listed) {
      if (y + 58.0F * s > B - 70.0F * s) break;
      text(painter, u, y + 6.0F * s, 20.0F * s, main_text, listing.title);
      text(painter, u, y + 32.0F * s, 14.0F * s, secondary_text,
           fmt::format("игроков {} из {}", listing.players, listing.max));
      button(painter, R, y + 6.0F * s, s, "Играть", Act{Act::Kind::Play, listing.slug}, playable, false);
      y += 58.0F * s;
    }
  }

  const float b = B - 24.0F * s - 40.0F * s;
  const float offline_left = button(painter, R, b, s, "Без сервера", Act{Act::Kind::Offline, {}}, true, true);
  button(painter, offline_left - 12.0F * s, b, s, "Обновить", Act{Act::Kind::Refresh, {}}, true, true);
  text(painter, u, b + 12.0F * s, 13.0F * s, secondary_text,
       fmt::format("клиент {} · протокол {}", vexa_core::client_version, hub::PROTOCOL));
}

}  // namespace vexa_client::menu
