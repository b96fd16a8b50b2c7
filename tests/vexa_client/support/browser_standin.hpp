#pragma once
// The browser's side of a sign-in, for tests: a stand-in "xdg-open" script
// that records the addresses it is given, and a raw client for the loopback
// callback listener.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_test {

// A temporary directory holding an executable "xdg-open" that appends its
// arguments, one line each, to "opened.txt" beside it. Put dir() first on PATH.
class BrowserStandIn {
 public:
  BrowserStandIn();
  ~BrowserStandIn();
  BrowserStandIn(const BrowserStandIn&) = delete;
  BrowserStandIn& operator=(const BrowserStandIn&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The recorded argument lines; waits up to `patience` for at least `least`.
  std::vector<std::string> opened(std::size_t least = 0,
                                  std::chrono::milliseconds patience = std::chrono::milliseconds(3000)) const;

 private:
  std::filesystem::path dir_;
};

// Sends `request` to 127.0.0.1:port and returns everything the peer writes
// until it closes.
std::string call_listener(std::uint16_t port, std::string_view request);

// The same, sending the request as separate writes with `pause` between them,
// the way a slow or chunking browser delivers it.
std::string call_listener(std::uint16_t port, const std::vector<std::string>& pieces,
                          std::chrono::milliseconds pause);

// The listener's pages as a browser sees them, written out by hand.
inline constexpr std::string_view callback_success_page = "Вход выполнен. Вернитесь в приложение.";
inline constexpr std::string_view callback_failure_page =
    "Вход не удался: ответ не от этого входа. Повторите вход из приложения.";
inline constexpr std::string_view callback_not_found =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The whole 200 reply carrying one of the page texts above.
std::string callback_reply(std::string_view page_text);

// The value of query key `key` in `url` (not decoded), or empty.
std::string query_value(std::string_view url, std::string_view key);

}  // namespace vexa_test
