#pragma once
// Browser sign-in pieces: the PKCE secrets, the loopback listener the browser
// comes back to, starting the browser, and storing the device token.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vexa_client/hub/listener.hpp"

namespace vexa_client::hub {

// n bytes from the system's secure random source, unpadded base64url.
std::string random_url_safe(std::size_t bytes);

// Unpadded base64url without the random part, for known bytes.
std::string base64url(std::string_view bytes);

// Unpadded base64url of the SHA-256 digest of the verifier's text.
std::string pkce_challenge(std::string_view verifier);

// Starts the desktop's handler for web addresses with `url` (http or https only).
std::expected<void, std::string> open_in_browser(std::string_view url);

// Writes the token as an owner-only file, replacing it whole.
std::expected<void, std::string> save_device_token(const std::filesystem::path& path, std::string_view token);

}  // namespace vexa_client::hub
