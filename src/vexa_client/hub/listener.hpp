#pragma once
// The loopback listener a browser sign-in waits on: bound to 127.0.0.1, it
// answers every connection and ends at the first good "/callback".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace vexa_client::hub {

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
  std::chrono::milliseconds per_connection{5'000};  // one connection, from accept to answer
};

// Connections served at once. A browser opens a few at most, and this bounds
// what a local client can hold: at the cap, a connection without a whole
// request line is closed to make room for the newcomer, one that has sent
// nothing before one that has sent part of a line, the longest waiting first.
inline constexpr std::size_t max_open_callback_connections = 16;

// Serves connections side by side until a "/callback" carries a code and the
// expected state; answers each with the success or failure page, or a 404.
// Errors: "слушатель: ..." or "вход не подтверждён за пять минут".
std::expected<std::string, std::string> wait_for_code(Listener& listener, std::string_view state,
                                                      CallbackWaits waits = {});

}  // namespace vexa_client::hub
