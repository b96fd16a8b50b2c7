#pragma once
// The client's only way to speak to the hub: listing published games, asking
// who a device token belongs to, asking for a play ticket, revoking a device
// token and signing a device in through the browser. Each operation runs to
// completion on a private event loop of its own (the caller's thread waits), so
// the menu and the game view run them on "vexa-hub" threads (background.hpp).
// Every failure is a Russian text for the user.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_client/hub/http.hpp"
#include "vexa_client/hub/types.hpp"

namespace vexa_client::hub {

struct Hub {
  std::string base;  // without trailing "/"; every address is base + path
  Auth auth;
  std::optional<std::string> tls_ca;  // PEM bytes of extra trusted roots
  Limits limits;

  Hub(std::string_view base_address, Auth who, std::optional<std::string> ca_bundle, Limits waits = {});

  std::expected<Client, std::string> client() const;
  std::expected<std::vector<Listing>, std::string> games() const;
  // The display name of the device token's user.
  std::expected<std::string, std::string> who(const std::string& device_token) const;
  std::expected<Ticket, std::string> ticket(const std::string& slug) const;
  std::expected<void, std::string> sign_out(const std::string& device_token) const;
  // Browser sign-in (sign_in.cpp); `show_address` is called once with the
  // sign-in page's address before the wait begins.
  std::expected<SignedIn, std::string> sign_in(const std::string& device_label,
                                               const std::function<void(const std::string&)>& show_address) const;
};

// The text shown when the hub no longer accepts a device token.
inline constexpr std::string_view sign_in_again = "вход в приложение устарел или отозван: войдите снова";

// The text when the hub grants a device token that may not be stored or sent
// (settings/device_token.hpp): sign-in fails and nothing is kept.
inline constexpr std::string_view unusable_token = "обмен кода: хаб выдал непригодный токен устройства";

// The refusal of a listed game whose servers speak another protocol, the ticket
// request's failure: "версия клиента не подходит стенду (протокол 24, на стенде
// {hub_protocol}): скачайте клиент заново". The menu's warning opens with the
// same words as a sentence of its own, so `capital` starts them with a capital.
std::string protocol_refusal(std::uint16_t hub_protocol, bool capital = false);

// "vexa-client 0.1.0 · linux": names this device to the hub.
std::string device_label();

}  // namespace vexa_client::hub
