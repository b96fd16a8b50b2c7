#include "vexa_core/log_record.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "vexa_core/text/escapes.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_core/written_address.hpp"

namespace vexa_core::log {
namespace {

// A longer record keeps its start and its end and loses the middle, with
// "… (N bytes cut) …" in its place: outside text (a hub's answer, an address)
// sits inside a record, between the record's own words, and the outcome a
// record states comes last («{}. Играем без сервера»).
constexpr std::size_t kept_from_start = longest_record / 2;

// Whether white space (Unicode's, a no-break space as well as a blank)
// begins at `at`.
bool white_space_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return text::is_white_space(byte);
  const auto character = text::first_code_point(text.substr(at, 4));
  return character && text::is_white_space(character->value);
}

// The end of an address's authority (user info, host and port) in outside
// free text: the first '/', '?', '#' or white space. User info may hold any
// other byte (a quote, a control character), so nothing else ends it before
// its '@'; white space ends it so that the prose after an address without
// user info is kept ("ws://game1 переполнен; пишите на ops@example.org"),
// with no-break spaces between its words too.
std::size_t authority_end(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '/' || c == '?' || c == '#' || white_space_at(text, at)) return at;
  }
  return text.size();
}

// The text with the user info ("user:password@") taken out of every address
// ("scheme://...") in it: everything up to the last '@' of the authority.
// Each authority ends at the next "://" at the latest, so this reads each
// byte a bounded number of times.
std::string without_user_info(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto scheme_end = text.find("://"); scheme_end != std::string_view::npos;
       scheme_end = text.find("://", scheme_end + 3)) {
    const std::size_t authority = scheme_end + 3;
    const std::size_t end = authority_end(text, authority);
    const std::size_t at_sign = text.substr(authority, end - authority).rfind('@');
    if (at_sign == std::string_view::npos) continue;
    out.append(text.substr(copied, authority - copied));
    copied = authority + at_sign + 1;
  }
  out.append(text.substr(copied));
  return out;
}

// One place where a known address starts in a text.
struct Found {
  std::size_t at = 0;
  const KnownUserInfo* known = nullptr;
};

// Every place where `known` starts in `text`, overlapping ones too, found in
// one pass (Knuth-Morris-Pratt): a text that repeats an address's start, or
// almost does, costs no more than any other.
void find_all(std::string_view text, const KnownUserInfo& known, std::vector<Found>& found) {
  const std::string_view prefix = known.prefix;
  std::size_t matched = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    while (matched > 0 && text[at] != prefix[matched]) matched = known.borders[matched - 1];
    if (text[at] == prefix[matched]) ++matched;
    if (matched == prefix.size()) {
      found.push_back(Found{at + 1 - prefix.size(), &known});
      matched = known.borders[matched - 1];
    }
  }
}

// The text with each known address's user info taken out, built in one pass:
// where two known addresses start at one place the longer goes, and one taken
// out hides whatever other starts it covers.
std::string without_known_user_info(std::string_view text, std::span<const KnownUserInfo> known) {
  std::vector<Found> found;
  for (const auto& address : known) find_all(text, address, found);
  if (found.empty()) return std::string(text);
  // Each address's places come in order; only several addresses' need sorting.
  if (known.size() > 1) {
    std::ranges::sort(found, [](const Found& a, const Found& b) {
      return a.at != b.at ? a.at < b.at : a.known->prefix.size() > b.known->prefix.size();
    });
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& place : found) {
    if (place.at < copied) continue;
    out.append(text.substr(copied, place.at + place.known->scheme_length - copied));
    copied = place.at + place.known->prefix.size();
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::optional<KnownUserInfo> known_user_info(std::string_view address) {
  const auto scheme_end = address.find("://");
  const auto at_sign = address.rfind('@');
  if (scheme_end == std::string_view::npos || at_sign == std::string_view::npos || at_sign < scheme_end + 3) {
    return std::nullopt;
  }
  // The client takes an address whose written checks pass and which names a
  // host; every one of those is visible ASCII, and its authority ends at the
  // first '/', '?' or '#' as the free-text rule reads it: a '@' further on
  // belongs to its path or query. Any other address is refused, and whatever
  // lies up to its last '@' may be a password.
  if (const auto written = check_written_address(address); written && !written->host_and_port.empty()) {
    return std::nullopt;
  }
  KnownUserInfo known{std::string(address.substr(0, at_sign + 1)), scheme_end + 3, {}};
  known.borders.assign(known.prefix.size(), 0);
  for (std::size_t at = 1, border = 0; at < known.prefix.size(); ++at) {
    while (border > 0 && known.prefix[at] != known.prefix[border]) border = known.borders[border - 1];
    if (known.prefix[at] == known.prefix[border]) ++border;
    known.borders[at] = border;
  }
  return known;
}

std::optional<std::string> safe_record_text(std::string_view message, std::span<const KnownUserInfo> known) {
  const bool has_address = message.find("://") != std::string_view::npos;
  if (!has_address && message.size() <= longest_record && !text::has_control_characters(message)) return std::nullopt;
  std::string kept;
  if (has_address) {
    kept = without_user_info(known.empty() ? message : without_known_user_info(message, known));
    message = kept;
  }
  std::string out;
  if (text::append_escaped(out, message, text::Escaping::controls, longest_record) == message.size()) return out;
  out.clear();
  const std::size_t start_kept = text::append_escaped(out, message, text::Escaping::controls, kept_from_start);
  // Measured as written from there: read backwards, a C1 pair among stray
  // continuation bytes would be measured split and then written escaped.
  const std::size_t end_kept = text::start_of_escaped_end(message, start_kept, longest_record - out.size());
  out += fmt::format("… ({} bytes cut) …", end_kept - start_kept);
  text::append_escaped(out, message.substr(end_kept));
  return out;
}

}  // namespace vexa_core::log
