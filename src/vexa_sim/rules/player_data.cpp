// Per-player data written by server scripts and read through its visibility.

#include <algorithm>
#include <cmath>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim {
namespace {

namespace text {
constexpr std::string_view undeclared_key = "ключ {} не объявлен в разделе player_data";
constexpr std::string_view not_finite = "число должно быть конечным";
}  // namespace text

// Longest stored text, in Unicode scalar values.
constexpr std::size_t max_text_chars = 200;

// The first `chars` scalar values of UTF-8 text: continuation bytes never start one.
std::string first_chars(const std::string& text, std::size_t chars) {
  // Counts lead bytes, meaning bytes that are not of the form 10xxxxxx. The text is cut just
  // before the lead byte numbered `chars`+1. With chars 2 and "aéb", the cut falls before "b",
  // keeping "aé". With chars 0, the result is empty.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U;
    if (starts_char && seen++ == chars) return text.substr(0, i);
  }
  return text;
}

}  // namespace

// The key must be declared and the player known. A missing value erases the key, and erasing an
// absent key still succeeds. Non-finite numbers are refused, text is cut to 200 scalar values, and
// anything else replaces the stored value.
Outcome Simulation::set_player_data(PlayerId player, std::string_view key,
                                    std::optional<vexa_core::world::Scalar> value) {
  const auto& keys = runtime.player_data_keys;
  if (std::ranges::none_of(keys, [&](const auto& declared) { return declared.first == key; })) {
    return std::unexpected(vexa_core::text::fill(text::undeclared_key, {vexa_core::text::quoted_form(key)}));
  }
  auto* found = runtime.known_player(player);
  if (found == nullptr) return std::unexpected(std::string(game::text_of(game::Refusal::NoPlayer)));
  auto& data = found->player_data;
  if (!value) {
    data.erase(std::string(key));
    return {};
  }
  if (value->is_number() && !std::isfinite(value->as_number())) return std::unexpected(std::string(text::not_finite));
  if (value->is_text()) value = vexa_core::world::Scalar::text(first_chars(value->as_text(), max_text_chars));
  data.insert_or_assign(std::string(key), std::move(*value));
  return {};
}

game::PlayerDataList Simulation::player_data_for(PlayerId viewer, PlayerId owner) const {
  game::PlayerDataList out;
  player_data_for(viewer, owner, out);
  return out;
}

// An unknown viewer or owner yields an empty list. Otherwise the declared keys and both players'
// teams decide what is copied into `out`.
void Simulation::player_data_for(PlayerId viewer, PlayerId owner, game::PlayerDataList& out) const {
  auto* viewer_info = runtime.known_player(viewer);
  auto* owner_info = runtime.known_player(owner);
  if (viewer_info == nullptr || owner_info == nullptr) {
    out.clear();
    return;
  }
  game::visible_player_data(runtime.player_data_keys, {viewer, viewer_info->team}, {owner, owner_info->team},
                            owner_info->player_data, out);
}

}  // namespace vexa_sim
