/*
 * Carries out each hub operation as a whole, on the calling thread. Every operation builds a
 * `Client` for the base address's scheme, makes one or more exchanges, checks the status, parses
 * the body with the json_read readers and returns a text error. Each method is a function-try
 * block that turns any escaping exception into `thrown_text`. `ticket` calls `games` first, then
 * posts the play request, repeating it while the hub answers 202. The base is stored without
 * trailing slashes, so paths are joined with one "/".
 */
#include "vexa_client/hub/hub.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "vexa_client/hub/address.hpp"
#include "vexa_client/hub/json_read.hpp"
#include "vexa_core/log_process.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/version.hpp"

namespace vexa_client::hub {
namespace {

// Any 2xx counts; `ticket` alone needs exactly 200, since it treats 202 as "not ready yet".
bool success(unsigned status) { return status >= 200 && status <= 299; }

}  // namespace

Hub::Hub(std::string_view base_address, Auth who, std::optional<std::string> ca_bundle, Limits waits)
    : base(base_address), auth(std::move(who)), tls_ca(std::move(ca_bundle)), limits(waits) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  vexa_core::log::add_known_address(base_address);
}

std::expected<Client, std::string> Hub::client() const try {
  // A new client per call; the scheme check only decides whether the TLS context is built and
  // system roots loaded.
  return make_client(tls_ca, limits.request, base.starts_with("https:") || base.starts_with("HTTPS:"));
} catch (...) {
  return std::unexpected(thrown_text());
}

// The listing is fetched without a token, and only a 2xx body is parsed.
std::expected<std::vector<Listing>, std::string> Hub::games() const try {
  auto http = client();
  if (!http) return std::unexpected(http.error());
  auto reply = exchange(*http, Request{Method::get, base + "/api/games", std::nullopt, std::nullopt});
  if (!reply) return std::unexpected(describe(reply.error()));
  if (!success(reply->status)) return std::unexpected("список игр: хаб ответил " + status_text(reply->status));
  if (!reply->body) return std::unexpected("список игр: " + reply->body.error());
  auto listings = read_listings(*reply->body);
  if (!listings) return std::unexpected("список игр: " + listings.error());
  return listings;
} catch (...) {
  return std::unexpected(thrown_text());
}

// A 401 is checked before the general status test, so an expired device token yields the
// sign-in-again text rather than a bare status.
std::expected<std::string, std::string> Hub::who(const std::string& device_token) const try {
  auto http = client();
  if (!http) return std::unexpected(http.error());
  auto reply = exchange(*http, Request{Method::get, base + "/api/desktop/me", device_token, std::nullopt});
  if (!reply) return std::unexpected(describe(reply.error()));
  if (reply->status == 401) return std::unexpected(std::string(sign_in_again));
  // Only a success names the user: a 500 whose body happens to look like a
  // user must not pass for one.
  if (!success(reply->status)) return std::unexpected("кто я: хаб ответил " + status_text(reply->status));
  if (!reply->body) return std::unexpected("кто я: " + reply->body.error());
  auto user = read_me(*reply->body);
  if (!user) return std::unexpected("кто я: " + user.error());
  return display_name(*user);
} catch (...) {
  return std::unexpected(thrown_text());
}

// Success is judged by the status alone; the reply body is not read.
std::expected<void, std::string> Hub::sign_out(const std::string& device_token) const try {
  auto http = client();
  if (!http) return std::unexpected(http.error());
  auto reply = exchange(*http, Request{Method::post, base + "/api/desktop/logout", device_token, std::nullopt});
  if (!reply) return std::unexpected(describe(reply.error()));
  if (!success(reply->status)) return std::unexpected("выход: хаб ответил " + status_text(reply->status));
  return {};
} catch (...) {
  return std::unexpected(thrown_text());
}

// The game must appear in the published list and speak our protocol before any play request is
// sent, so an unknown slug or an old client never reaches the play endpoint.
std::expected<Ticket, std::string> Hub::ticket(const std::string& slug) const try {
  auto listings = games();
  if (!listings) return std::unexpected(listings.error());
  const auto game =
      std::find_if(listings->begin(), listings->end(), [&](const Listing& listing) { return listing.slug == slug; });
  if (game == listings->end()) return std::unexpected(fmt::format("игры {} нет среди опубликованных", vexa_core::text::quoted_form(slug)));
  if (!plays_our_protocol(*game)) {
    return std::unexpected(protocol_refusal(*game->protocol));
  }
  // Encoding the slug as one segment keeps a "/" or "?" in it from changing the path it is posted
  // to.
  auto segment = path_segment(slug);
  if (!segment) return std::unexpected(segment.error());
  auto http = client();
  if (!http) return std::unexpected(http.error());

  Request request{Method::post, {}, std::nullopt, std::nullopt};
  // A device sends its token as a bearer and a JSON body of "null"; a guest sends token and name
  // in the body of a different path.
  if (const auto* device = std::get_if<Auth::Device>(&auth.who)) {
    request.url = fmt::format("{}/api/desktop/play/{}", base, *segment);
    request.bearer = device->token;
    request.json_body = "null";
  } else {
    const auto& guest = std::get<Auth::Guest>(auth.who);
    request.url = fmt::format("{}/api/games/{}/play", base, *segment);
    boost::json::object body;
    body["guest"] = guest.token;
    body["name"] = guest.name;
    request.json_body = boost::json::serialize(body);
  }

  // A 202 sleeps and retries up to `ticket_attempts` times; with a count of zero or less no
  // request is made and the final not-ready text is returned.
  for (int attempt = 0; attempt < limits.ticket_attempts; ++attempt) {
    auto reply = exchange(*http, request);
    if (!reply) return std::unexpected(describe(reply.error()));
    if (reply->status == 200) {
      if (!reply->body) return std::unexpected("билет: " + reply->body.error());
      auto play = read_play_reply(*reply->body);
      if (!play) return std::unexpected("билет: " + play.error());
      // The game server's address joins the hub's among the addresses the log knows.
      vexa_core::log::add_known_address(play->url);
      return Ticket{std::move(play->url), std::move(play->ticket)};  // address, ticket
    }
    Refusal refusal;
    // Any non-200 body is read as a refusal; a body that does not parse leaves an empty `Refusal`,
    // so the bare status is reported.
    if (reply->body) refusal = read_refusal(*reply->body).value_or(Refusal{});
    if (reply->status == 202) {
      // The hub's wait is capped before it becomes a duration, so a huge
      // number can neither overflow nor hold the thread for ages.
      const auto longest = static_cast<std::uint64_t>(limits.longest_retry.count());
      // For example, a hint of 10^12 ms with a 30 s `longest_retry` waits 30 s; with no hint,
      // `default_retry` applies.
      const auto wait = refusal.retry_after_ms ? std::chrono::milliseconds(std::min(*refusal.retry_after_ms, longest))
                                               : limits.default_retry;
      std::this_thread::sleep_for(wait);
      continue;
    }
    if (reply->status == 401) return std::unexpected(std::string(sign_in_again));
    // As the hub wrote it: the log reads addresses in it before escaping its
    // control characters, and the screen and the terminal escape their own.
    if (!refusal.error.empty()) return std::unexpected(refusal.error);
    return std::unexpected("хаб ответил " + status_text(reply->status));
  }
  return std::unexpected("сервер игры не успел подготовиться, попробуйте ещё раз");
} catch (...) {
  return std::unexpected(thrown_text());
}

// `capital` picks the form that starts a sentence; the text names both our protocol and the hub's.
std::string protocol_refusal(std::uint16_t hub_protocol, bool capital) {
  return fmt::format("{} клиента не подходит стенду (протокол {}, на стенде {}): скачайте клиент заново",
                     capital ? "Версия" : "версия", PROTOCOL, hub_protocol);
}

// Combines the client version with the fixed platform name "linux".
std::string device_label() { return fmt::format("vexa-client {} · linux", vexa_core::client_version); }

}  // namespace vexa_client::hub
