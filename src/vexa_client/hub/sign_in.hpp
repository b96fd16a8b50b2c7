#pragma once
// Browser sign-in pieces: the PKCE secrets, the loopback listener the browser
// comes back to, starting the browser, and storing the device token.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vexa_client::hub {

// n bytes from the system's secure random source, unpadded base64url.
std::string random_url_safe(std::size_t bytes);

// Unpadded base64url without the random part, for known bytes.
std::string base64url(std::string_view bytes);

// Unpadded base64url of the SHA-256 digest of the verifier's text.
std::string pkce_challenge(std::string_view verifier);

// A TCP listener on 127.0.0.1 with its own event loop; closed when dropped.
class Listener {
 public:
  // Binds 127.0.0.1:0; the error is "слушатель: ...".
  static std::expected<Listener, std::string> bind();
  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  ~Listener();

  std::uint16_t port() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Listener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct CallbackWaits {
  std::chrono::milliseconds total{300'000};     // the whole wait for the browser
  std::chrono::milliseconds per_connection{5'000};  // one connection's request
};

// Serves one connection at a time until a "/callback" carries a code and the
// expected state; answers each with the success or failure page, or a 404.
// Errors: "слушатель: ..." or "вход не подтверждён за пять минут".
std::expected<std::string, std::string> wait_for_code(Listener& listener, std::string_view state,
                                                      CallbackWaits waits = {});

// Starts the desktop's handler for web addresses with `url` (http or https only).
std::expected<void, std::string> open_in_browser(std::string_view url);

// Writes the token as an owner-only file, replacing it whole.
std::expected<void, std::string> save_device_token(const std::filesystem::path& path, std::string_view token);

}  // namespace vexa_client::hub
