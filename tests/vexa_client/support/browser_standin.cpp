/*
 * Plays the browser's part in a sign-in test. The constructor writes a shell script named xdg-open
 * into a fresh temporary directory; each argument it receives is appended as one line to
 * opened.txt, and opened() polls that file. call_listener connects to a loopback port, writes a
 * request in one or more pieces, and reads until the peer closes. callback_reply builds a complete
 * HTTP 200 reply around a page text, and query_value pulls one raw value out of a URL's query
 * string.
 */
#include "vexa_client/support/browser_standin.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace vexa_test {

BrowserStandIn::BrowserStandIn() {
  std::random_device random;
  dir_ = std::filesystem::temp_directory_path() / ("vexa-browser-" + std::to_string(random()));
  std::filesystem::create_directories(dir_);
  const auto script = dir_ / "xdg-open";
  {
    // The inner scope closes the stream, so the script is fully written before it is made
    // executable and run.
    std::ofstream out(script);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << (dir_ / "opened.txt").string()
        << "\"; done\n";
  }
  // owner_all replaces every permission bit with read, write and execute for the owner only, which
  // is enough for PATH lookup to run it.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

BrowserStandIn::~BrowserStandIn() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> BrowserStandIn::opened(std::size_t least, std::chrono::milliseconds patience) const {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (true) {
    std::vector<std::string> lines;
    // Each pass rereads the whole file; before anything is opened the file is missing, the stream
    // fails, and lines stays empty.
    std::ifstream in(dir_ / "opened.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Once the deadline passes, this returns whatever lines exist even if there are fewer than
    // `least`, so callers must check the count; with `least` 0 it returns at once.
    if (lines.size() >= least || std::chrono::steady_clock::now() >= until) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string call_listener(std::uint16_t port, std::string_view request) {
  return call_listener(port, std::vector<std::string>{std::string(request)}, std::chrono::milliseconds(0));
}

std::string call_listener(std::uint16_t port, const std::vector<std::string>& pieces,
                          std::chrono::milliseconds pause) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  // This overload of connect throws when nothing listens on the port.
  socket.connect({boost::asio::ip::address_v4::loopback(), port});
  // Disabling Nagle's algorithm sends each piece without coalescing delay, keeping the pauses
  // between pieces visible to the listener.
  socket.set_option(boost::asio::ip::tcp::no_delay(true));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pause);
    boost::system::error_code ignored;  // the listener may already have answered and closed
    boost::asio::write(socket, boost::asio::buffer(pieces[i]), ignored);
  }
  std::string reply;
  boost::system::error_code ec;
  // Reads until the peer closes; the end-of-file code lands in `ec` and is ignored, so a partial
  // reply is still returned.
  boost::asio::read(socket, boost::asio::dynamic_buffer(reply), ec);
  return reply;
}

std::string callback_reply(std::string_view page_text) {
  const std::string body =
      "<!doctype html><meta charset=utf-8><title>Игры Pelora</title><p>" + std::string(page_text) + "</p>";
  // Content-Length counts bytes, so the Cyrillic text in the body counts two bytes per letter.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string query_value(std::string_view url, std::string_view key) {
  const auto query = url.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = url.substr(query + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const auto pair = rest.substr(0, amp);
    const auto equals = pair.find('=');
    // The first matching key wins, and a key with no '=' yields empty. For "/cb?code=ab&state=s1"
    // with key "state", this returns "s1".
    if (pair.substr(0, equals) == key) return std::string(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    // With no further '&', the rest becomes empty and the loop ends.
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
  }
  return {};
}

}  // namespace vexa_test
