/*
 * Carries out the browser sign-in. Secure random bytes give the PKCE verifier and the state, and
 * the challenge is the base64url of the verifier's SHA-256. Hub::sign_in binds a loopback
 * listener, builds the hub's login page address with the listener's port, the state and the
 * challenge, and hands it to the caller. It then waits for the browser's callback code and posts
 * code, device label and verifier to the token endpoint for a device token. open_in_browser starts
 * the desktop's web handler through xdg-open, and save_device_token writes a token to a private
 * file.
 */
#include "vexa_client/hub/sign_in.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <thread>

#include "vexa_client/hub/hub.hpp"
#include "vexa_client/hub/json_read.hpp"
#include "vexa_client/settings/device_token.hpp"
#include "vexa_client/settings/private_file.hpp"

// Gives posix_spawnp the process's current environment for the spawned handler.
extern char** environ;

namespace vexa_client::hub {

// Turns each 3 bytes into 4 characters of 6 bits each. A tail of 1 byte gives 2 characters and a
// tail of 2 bytes gives 3, with no '=' padding. The reserve is exact: 32 bytes give 10 groups plus
// a 2-byte tail, 40 + 3 = 43 = (128 + 2) / 3.
std::string base64url(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  // Going through unsigned char keeps bytes of 0x80 and above from sign-extending into the upper
  // bits of n.
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t n = byte(i) << 16;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
  } else if (rest == 2) {
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    out += alphabet[n >> 6 & 63];
  }
  return out;
}

// With 32 bytes the verifier comes to 43 characters; with 16 bytes the state comes to 22.
std::string random_url_safe(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // Without secure randomness a sign-in would be guessable; better to stop.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no secure random source");
  }
  return base64url(raw);
}

// The verifier's base64url text is hashed, not its raw random bytes, and the 32-byte digest
// encodes to 43 characters.
std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Only http and https addresses without control bytes (below 0x20, or 0x7F) are passed on. The
// child's stdin reads /dev/null and its stdout and stderr write there, so the handler neither
// reads nor writes the client's terminal.
std::expected<void, std::string> open_in_browser(std::string_view url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  if (!web) return std::unexpected("открываются только адреса http:// и https://");
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::unexpected("в адресе управляющие символы");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int stream : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::string program = "xdg-open";
  std::string address(url);
  // argv needs char*, hence the mutable string copies.
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH and returns an error number rather than setting errno.
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::unexpected(fmt::format("xdg-open: {}", std::strerror(error)));
  // The handler may live long (it can be the browser itself); reap it off
  // this thread so no zombie is left and the caller never waits.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return {};
}

std::expected<void, std::string> save_device_token(const std::filesystem::path& path, std::string_view token) {
  return write_private_file(path, token);
}

// The listener is bound first so that its port can go into the address. The state sent to the
// browser is the one wait_for_code insists on. limits bound the whole wait and each callback
// connection.
std::expected<SignedIn, std::string> Hub::sign_in(const std::string& label,
                                                  const std::function<void(const std::string&)>& show_address) const try {
  auto listener = Listener::bind();
  if (!listener) return std::unexpected(listener.error());
  const auto verifier = random_url_safe(32);
  const auto state = random_url_safe(16);
  const auto challenge = pkce_challenge(verifier);

  const std::string page_text = base + "/desktop/login";
  auto page = boost::urls::parse_absolute_uri(page_text);
  if (!page) return std::unexpected(page.error().message());
  boost::urls::url address(*page);
  address.params().append({"port", std::to_string(listener->port())});
  address.params().append({"state", state});
  address.params().append({"challenge", challenge});
  show_address(std::string(address.buffer()));

  auto code = wait_for_code(*listener, state, CallbackWaits{limits.sign_in_wait, limits.callback_read});
  if (!code) return std::unexpected(code.error());
  // Replacing the Listener destroys it, closing the port before the token exchange.
  listener = std::unexpected(std::string());  // the browser is done: close the port now

  auto http = client();
  if (!http) return std::unexpected(http.error());
  boost::json::object body;
  body["code"] = *code;
  body["device"] = label;
  body["verifier"] = verifier;
  auto reply =
      exchange(*http, Request{Method::post, base + "/api/desktop/token", std::nullopt, boost::json::serialize(body)});
  if (!reply) return std::unexpected(describe(reply.error()));
  if (reply->status < 200 || reply->status > 299) {
    Refusal refusal;
    // A missing or unreadable refusal body leaves Refusal's default error text.
    if (reply->body) refusal = read_refusal(*reply->body).value_or(Refusal{});
    return std::unexpected("обмен кода: " + refusal.error);  // as the hub wrote it, as a ticket's refusal
  }
  // The body's error holds why the body could not be had.
  if (!reply->body) return std::unexpected("обмен кода: " + reply->body.error());
  auto granted = read_granted(*reply->body);
  if (!granted) return std::unexpected("обмен кода: " + granted.error());
  // Refused here, before anyone stores it: a line feed in it would become an
  // extra header of every later request, and a huge one could not be sent.
  if (!is_usable_device_token(granted->token)) return std::unexpected(std::string(unusable_token));
  return SignedIn{std::move(granted->token), display_name(granted->user)};
} catch (...) {
  return std::unexpected(thrown_text());
}

}  // namespace vexa_client::hub
