/*
 * Draws the start menu listing a hub's games and runs the device sign-in. Hub requests run as
 * background tasks that refresh and click start. poll moves each finished task's result into the
 * menu's state: the games, user name, device token and notice line. draw rebuilds the clickable
 * button list while it paints, so click only hits buttons from the last drawn frame. A Play or
 * Offline click returns a Choice, and tickets then connects with the device token when there is
 * one, and with the guest identity otherwise.
 */
#include "vexa_client/menu/menu.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "vexa_client/hub/background.hpp"
#include "vexa_client/hub/sign_in.hpp"
#include "vexa_client/settings/options.hpp"
#include "vexa_client/window/window_title.hpp"
#include "vexa_core/log.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/escapes.hpp"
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

// Counted in characters, not bytes: the sign-in URL is cut to this many and then gets "…".
constexpr std::size_t longest_shown_address = 90;

// Layout, in logical pixels (multiplied by the UI scale).
constexpr float panel_padding = 24.0F;
// This also sets the panel's height per listed game and the step between game rows.
constexpr float game_row_height = 58.0F;
constexpr float button_height = 40.0F;
constexpr float button_padding = 18.0F;  // beside the caption
constexpr float button_caption_size = 17.0F;
constexpr float text_button_gap = 12.0F;  // between a text and the button in its row

// The first `characters` characters of UTF-8 text and "…" when it is longer.
std::string shortened(std::string_view text, std::size_t characters) {
  // first_characters cuts at a character boundary. Equal byte sizes mean nothing was cut, so no
  // ellipsis is added.
  const std::string_view kept = vexa_core::text::first_characters(text, characters);
  return kept.size() == text.size() ? std::string(text) : std::string(kept) + "…";
}

// `words` cut to what the screen can show at `size`: a title, a name or an
// error from the hub may be megabytes long, and must not spend the frame's
// glyphs before the rows and buttons below it are drawn.
std::string_view fitted(ui::UiPainter& painter, std::string_view words, float size) {
  // The limit is the whole screen area at this size, not the caller's row, so a line may still run
  // wide. Rows beside a button use within instead.
  return painter.fitted(words, size, painter.screen_place(size));
}

// `words` cut to one line no wider than `width` at `size`: a game's title or a
// player's name comes from the hub at any length, and must stop before the
// button in its row.
std::string_view within(ui::UiPainter& painter, std::string_view words, float size, float width) {
  // The width is clamped at zero, so a row narrower than its button gets an empty place instead of
  // a negative one.
  std::string_view kept = painter.fitted(words, size, ui::TextPlace{std::max(width, 0.0F), 1});
  // The last character kept starts inside the width but may end past it.
  while (!kept.empty() && painter.measure(kept, size).x > width) {
    // Each pass drops one character and measures again. At worst the loop ends at empty text.
    kept = vexa_core::text::first_bytes(kept, kept.size() - 1);  // without its last character
  }
  return kept;
}

// Where Menu::button puts the left edge of a button whose right edge is at `right`.
float button_left(ui::UiPainter& painter, float right, float scale, std::string_view caption) {
  // This repeats Menu::button's width formula, so the two must change together. For example, a
  // caption 60 pixels wide at scale 1 with `right` at 700 gives 700 - 60 - 36 = 604.
  return right - painter.measure(caption, button_caption_size * scale).x - 2.0F * button_padding * scale;
}

void text(ui::UiPainter& painter, float x, float y, float size, glm::vec4 colour, std::string_view words,
          ui::Align align = ui::align_start) {
  // Every plain text goes through fitted, so no single string can exhaust the frame's glyphs.
  painter.text({x, y}, size, colour, align, vexa_render::ui::TextStyle::Plain, fitted(painter, words, size));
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
  // The token is read before refresh so that the first refresh also asks the hub whose token it
  // is.
  if (token_path_) device_token_ = read_device_token(*token_path_);
  refresh();
}

void Menu::refresh() {
  // Each task captures hub_ by value, so the background work never touches the menu. Starting a
  // task again replaces the pending one, and the old result is never read.
  games_task_ = hub::in_background([hub = hub_] { return hub.games(); });
  if (device_token_) {
    who_task_ = hub::in_background([hub = hub_, token = *device_token_] { return hub.who(token); });
  }
}

void Menu::poll() {
  if (games_task_) {
    // try_pop does not wait, so poll only picks up results already finished. Resetting the task
    // marks it no longer pending for draw and click.
    if (auto result = games_task_->try_pop()) {
      games_task_.reset();
      // Holds either the list or an error text, which draw shows as its loaded and failed states.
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
        show(result->error());
      }
    }
  }
  if (sign_in_task_) {
    if (auto result = sign_in_task_->try_pop()) {
      sign_in_task_.reset();
      {
        std::lock_guard lock(sign_in_slot_->mutex);
        // The background sign-in writes this URL under the same lock, so clearing it needs the
        // lock too.
        sign_in_slot_->url.reset();
      }
      if (!*result) {
        show("Вход не удался: " + result->error());
      } else {
        if (token_path_) {
          // A token that fails to save is still used for this session; only the log records the
          // failure.
          if (auto saved = hub::save_device_token(*token_path_, (*result)->token); !saved) {
            vexa_core::log::logger("vexa_client::menu")->warn("токен устройства не сохранён: {}", saved.error());
          }
        }
        // The notice is built before the name is moved out of the result on the lines below.
        show("Вошли как " + (*result)->name);
        device_token_ = std::move((*result)->token);
        user_name_ = std::move((*result)->name);
      }
    }
  }
  if (sign_out_task_) {
    if (auto result = sign_out_task_->try_pop()) {
      sign_out_task_.reset();
      if (*result) {
        // After a successful sign-out, the token is forgotten locally and its file is deleted.
        forget_token();
        show("Вышли: на этом компьютере вы снова гость");
      } else {
        show("Выход не удался: " + result->error());
      }
    }
  }
}

// The in-memory forgetting always happens; only the file removal can fail, and its message is
// returned. A file that does not exist is not an error.
std::expected<void, std::string> Menu::forget_token() {
  device_token_.reset();
  user_name_.reset();
  if (!token_path_) return {};
  std::error_code error;
  std::filesystem::remove(*token_path_, error);
  if (error) return std::unexpected(error.message());
  return {};
}

// The notice has one line of the menu: outside text in it (a hub's refusal, a
// server's reason, a nick) has its control characters escaped, as on a terminal.
void Menu::show(std::string_view words) { notice_ = vexa_core::text::escaped(words); }

std::optional<std::string> Menu::sign_in_url() const {
  // The background sign-in fills this slot when the hub hands out the URL. The lock makes the copy
  // consistent.
  std::lock_guard lock(sign_in_slot_->mutex);
  return sign_in_slot_->url;
}

std::optional<Choice> Menu::click(float x, float y) {
  // Hit-tests the buttons from the last draw with edges counted as inside; the first in draw order
  // wins.
  const auto hit = std::find_if(buttons_.begin(), buttons_.end(), [&](const Button& button) {
    const Rect& rect = button.rect;
    return rect.left <= x && x <= rect.left + rect.width && rect.top <= y && y <= rect.top + rect.height;
  });
  if (hit == buttons_.end()) return std::nullopt;
  const Act act = hit->act;
  switch (act.kind) {
    case Act::Kind::SignIn: {
      // While a sign-in is running, further sign-in clicks do nothing.
      if (sign_in_task_) return std::nullopt;
      notice_ = "Подтвердите вход в браузере";
      // The callback runs in the background task. It publishes the URL for draw and, when allowed,
      // opens the browser, logging a failure instead of stopping the sign-in.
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
      // Sign-out needs a token and no sign-out already running; otherwise the click does nothing.
      if (!sign_out_task_ && device_token_) {
        sign_out_task_ = hub::in_background([hub = hub_, token = *device_token_] { return hub.sign_out(token); });
      }
      return std::nullopt;
    case Act::Kind::Refresh:
      // The notice is cleared first so an old error disappears while the list reloads.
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
  // Built from the identity current at the moment of the call, so a sign-in completed after the
  // menu opened is the one used.
  hub::Auth auth = device_token_ ? hub::Auth{hub::Auth::Device{*device_token_}}
                                 : hub::Auth{hub::Auth::Guest{guest_token_, guest_name_}};
  return hub::HubTickets(hub::Hub(hub_.base, std::move(auth), hub_.tls_ca, hub_.limits), slug);
}

float Menu::button(ui::UiPainter& painter, float right, float top, float scale, std::string_view caption, Act act,
                   bool enabled, bool quiet) {
  const glm::vec2 size = painter.measure(caption, button_caption_size * scale);
  // The button grows leftward from `right` by the caption's width plus padding on both sides. The
  // returned left edge lets callers place buttons from right to left.
  const float width = size.x + 2.0F * button_padding * scale;
  const float height = button_height * scale;
  const float left = right - width;
  const glm::vec4 colour = !enabled ? disabled_button : (quiet ? quiet_button : main_button);
  painter.rect({left, top}, {width, height}, 10.0F * scale, colour);
  // The caption is centred vertically from its measured height.
  text(painter, left + button_padding * scale, top + (height - size.y) * 0.5F, button_caption_size * scale,
       enabled ? main_text : secondary_text, caption);
  // Only enabled buttons become clickable; a disabled one is painted but never hit.
  if (enabled) buttons_.push_back(Button{Rect{left, top, width, height}, std::move(act)});
  return left;
}

void Menu::draw(ui::UiPainter& painter, float scale) {
  // Cleared each frame because button appends to it while painting.
  buttons_.clear();
  const glm::vec2 screen = painter.screen();
  const float screen_width = screen.x;
  const float screen_height = screen.y;
  painter.rect({0.0F, 0.0F}, {screen_width, screen_height}, 0.0F, backdrop_colour);

  // The panel: centred, as wide as fits up to 760, as tall as its games need.
  const float margin = std::min(48.0F * scale, 0.06F * screen_height);
  const float panel_width = std::min(760.0F * scale, screen_width - 32.0F * scale);
  const float panel_left = (screen_width - panel_width) * 0.5F;
  // Null while the list is still loading or after it failed.
  const std::vector<hub::Listing>* listed = games_ && *games_ ? &**games_ : nullptr;
  const float games_listed = listed ? static_cast<float>(listed->size()) : 0.0F;
  // One row per game on top of a 300-pixel base, capped by the screen. Five games at scale 1 ask
  // for 590, under the 633.6 a 720-pixel screen allows.
  const float panel_height =
      std::min(games_listed * game_row_height * scale + 300.0F * scale, screen_height - 2.0F * margin);
  const float panel_bottom = margin + panel_height;
  painter.rect({panel_left, margin}, {panel_width, panel_height}, 18.0F * scale, panel_colour);
  // The content's edges inside the panel's padding.
  const float left = panel_left + panel_padding * scale;
  const float right = panel_left + panel_width - panel_padding * scale;
  const float top = margin + panel_padding * scale;

  text(painter, left, top, 30.0F * scale, main_text, window_title);
  const std::string address = shown_address(hub_.base);
  text(painter, right, top + 8.0F * scale, 15.0F * scale, secondary_text, address, ui::align_end);

  const std::string_view account_caption = device_token_ ? "Выйти" : "Войти";
  const float status_size = 18.0F * scale;
  // The status line stops a gap short of where the account button will start.
  const float status_width = button_left(painter, right, scale, account_caption) - text_button_gap * scale - left;
  std::string status;
  if (!device_token_) {
    status = sign_in_task_ ? "Ждём подтверждения входа в браузере…" : "Вы играете гостем";
  } else {
    // The name is cut to the width first; the whole status line is cut again below, since the
    // prefix adds length.
    status = user_name_ ? "Вы вошли как " + std::string(within(painter, *user_name_, status_size, status_width))
                        : "Проверяем вход…";
  }
  text(painter, left, top + 58.0F * scale, status_size, main_text, within(painter, status, status_size, status_width));

  // The account button is disabled while either account task runs, so sign-in and sign-out never
  // overlap.
  const bool account_free = !sign_in_task_ && !sign_out_task_;
  const Act account_act{device_token_ ? Act::Kind::SignOut : Act::Kind::SignIn, {}};
  button(painter, right, top + 50.0F * scale, scale, account_caption, account_act, account_free, false);

  // The lines below the account row, each moving `line_top` down.
  float line_top = top + 96.0F * scale;
  if (auto url = sign_in_url()) {
    text(painter, left, line_top, 13.0F * scale, secondary_text,
         "Адрес входа: " + shortened(*url, longest_shown_address));
    line_top += 24.0F * scale;
  }
  if (notice_) {
    text(painter, left, line_top, 16.0F * scale, warning_text, *notice_);
    line_top += 30.0F * scale;
  }

  bool playable = true;
  // One listing on another protocol disables every Play button. The first such listing's protocol
  // words the warning.
  if (listed) {
    const auto other = std::find_if(listed->begin(), listed->end(),
                                    [](const hub::Listing& listing) { return !hub::plays_our_protocol(listing); });
    if (other != listed->end()) {
      playable = false;
      text(painter, left, line_top, 16.0F * scale, warning_text,
           fmt::format("{} на {}/app", hub::protocol_refusal(*other->protocol, true), address));
      line_top += 30.0F * scale;
    }
  }

  line_top += 8.0F * scale;
  // Three states: no result yet, an error from the hub, or an empty list.
  if (!games_) {
    text(painter, left, line_top, 18.0F * scale, secondary_text, "Загружаем игры…");
  } else if (!*games_) {
    text(painter, left, line_top, 16.0F * scale, warning_text,
         "Список игр: " + std::string(fitted(painter, games_->error(), 16.0F * scale)));
  } else if (listed->empty()) {
    text(painter, left, line_top, 18.0F * scale, secondary_text, "Опубликованных игр пока нет");
  }
  if (listed) {
    const float title_size = 20.0F * scale;
    const float title_width = button_left(painter, right, scale, "Играть") - text_button_gap * scale - left;
    for (const auto& listing : *listed) {
      // Rows stop 70 logical pixels above the panel's bottom, keeping the bottom row clear, so a
      // long list is cut short instead of drawn over it.
      if (line_top + game_row_height * scale > panel_bottom - 70.0F * scale) break;
      text(painter, left, line_top + 6.0F * scale, title_size, main_text,
           within(painter, listing.title, title_size, title_width));
      text(painter, left, line_top + 32.0F * scale, 14.0F * scale, secondary_text,
           fmt::format("игроков {} из {}", listing.players, listing.max));
      button(painter, right, line_top + 6.0F * scale, scale, "Играть", Act{Act::Kind::Play, listing.slug}, playable,
             false);
      line_top += game_row_height * scale;
    }
  }

  // The bottom row: the two quiet buttons at the right, the versions at the left.
  const float bottom_row = panel_bottom - panel_padding * scale - button_height * scale;
  // Offline is placed first at the right edge. Refresh then goes 12 logical pixels left of the
  // left edge Offline returns.
  const float offline_left =
      button(painter, right, bottom_row, scale, "Без сервера", Act{Act::Kind::Offline, {}}, true, true);
  button(painter, offline_left - 12.0F * scale, bottom_row, scale, "Обновить", Act{Act::Kind::Refresh, {}}, true,
         true);
  // The versions line starts at the left, across from the quiet buttons.
  text(painter, left, bottom_row + 12.0F * scale, 13.0F * scale, secondary_text,
       fmt::format("клиент {} · протокол {}", vexa_core::client_version, hub::PROTOCOL));
}

}  // namespace vexa_client::menu
