#pragma once
// The start menu: an immediate-mode panel listing the hub's published games,
// who is signed in, and the buttons to sign in or out, reload, play a listed
// game through hub tickets or play the built-in game without a server. Hub
// requests run on "vexa-hub" threads; `poll` takes in their results without
// waiting, `draw` paints the panel and registers its clickable buttons.

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/channel.hpp"
#include "vexa_client/hub/hub.hpp"
#include "vexa_client/hub/tickets.hpp"

namespace vexa_render::ui {
class UiPainter;
}

namespace vexa_client::menu {

struct Act {
  enum class Kind { Play, SignIn, SignOut, Refresh, Offline };
  Kind kind = Kind::Refresh;
  std::string slug;  // for Play
};

struct Rect {
  float left = 0.0F;
  float top = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
};

struct Button {
  Rect rect;
  Act act;
};

// What a click asks the shell to do: play a hub game, or the built-in one offline.
struct Choice {
  enum class Kind { Play, Offline };
  Kind kind = Kind::Offline;
  std::string slug;
};

// The sign-in address while a sign-in is under way, shared with its thread.
struct SignInSlot {
  std::mutex mutex;
  std::optional<std::string> url;
};

class Menu {
 public:
  using Games = std::expected<std::vector<hub::Listing>, std::string>;

  // Reads the device token (when a path is given) and starts the first refresh.
  Menu(std::string_view hub_base, std::optional<std::string> tls_ca, std::optional<std::filesystem::path> token_path,
       std::string guest_token, std::string guest_name, bool open_browser, hub::Limits limits = {});

  void poll();
  void draw(vexa_render::ui::UiPainter& painter, float scale);
  std::optional<Choice> click(float x, float y);
  // Paints one button with its right edge at `right`; returns its left edge.
  float button(vexa_render::ui::UiPainter& painter, float right, float top, float scale, std::string_view caption,
               Act act, bool enabled, bool quiet);
  void refresh();
  hub::HubTickets tickets(const std::string& slug) const;
  std::expected<void, std::string> forget_token();
  // Shows a notice above the games, in one line.
  void show(std::string_view words);

  const std::vector<Button>& buttons() const { return buttons_; }
  const std::optional<Games>& games() const { return games_; }
  const std::optional<std::string>& notice() const { return notice_; }
  const std::optional<std::string>& device_token() const { return device_token_; }
  const std::optional<std::string>& user_name() const { return user_name_; }
  bool busy() const { return games_task_ || who_task_ || sign_in_task_ || sign_out_task_; }
  std::optional<std::string> sign_in_url() const;

 private:
  std::optional<Games> games_;
  std::optional<Receiver<Games>> games_task_;
  std::optional<Receiver<std::expected<std::string, std::string>>> who_task_;
  std::optional<Receiver<std::expected<hub::SignedIn, std::string>>> sign_in_task_;
  std::optional<Receiver<std::expected<void, std::string>>> sign_out_task_;
  hub::Hub hub_;
  std::string guest_token_;
  std::string guest_name_;
  std::vector<Button> buttons_;
  std::optional<std::filesystem::path> token_path_;
  bool open_browser_ = true;
  std::optional<std::string> device_token_;
  std::optional<std::string> user_name_;
  std::optional<std::string> notice_;
  std::shared_ptr<SignInSlot> sign_in_slot_ = std::make_shared<SignInSlot>();
};

// The hub's address as the menu shows it: leading "https://" then "http://" removed.
std::string shown_address(std::string_view base);

}  // namespace vexa_client::menu
