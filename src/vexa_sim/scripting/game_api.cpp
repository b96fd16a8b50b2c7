/*
 * Implements GameApi's routing of a call number to its manifest row, together with the argument
 * readers the binding files use. Shared rows run on the view and `server_reading`; server rows run
 * with this GameApi and record themselves as the function being answered. Each reader returns
 * either the value or a message naming the argument's 1-based position.
 */
#include "vexa_sim/scripting/game_api.hpp"

#include <cmath>
#include <limits>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/api/manifest.hpp"
#include "vexa_sim/random.hpp"
#include "vexa_sim/scripting/messages.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;

namespace {

// Positions are 0-based in code but 1-based in messages: position 0 fills in "1".
std::string numbered(std::string_view message, std::size_t position) {
  return fill(message, {std::to_string(position + 1)});
}

}  // namespace

std::string_view GameApi::function_name() const { return answering_->name; }

std::vector<std::string> GameApi::functions() const { return api::server_functions(); }

Answer GameApi::call(std::uint32_t function_index, Args arguments) {
  const auto& rows = api::server_rows();
  const api::Function* row = function_index < rows.size() ? rows[function_index] : nullptr;
  // Shared rows take precedence and leave `answering_` unchanged, so function_name reflects only
  // the most recent server row called.
  if (row != nullptr && row->shared != nullptr) return row->shared(view, server_reading, arguments);
  if (row != nullptr && row->server != nullptr) {
    answering_ = row;
    return row->server(*this, arguments);
  }
  // An index past the table gives no row, and the message then quotes an empty name.
  return std::unexpected(fill(messages::not_implemented, {vexa_core::text::quoted_form(row ? row->name : "")}));
}

void GameApi::recycle(Value&& answer) {
  // Only a list answer is kept, so its storage can be reused; any other answer is simply dropped.
  if (auto* list = std::get_if<vexa_script::List>(&answer.data)) view.spare_list = std::move(*list);
}

std::expected<double, std::string> read_number(Args arguments, std::size_t position) {
  if (position < arguments.size()) {
    if (const double* number = arguments[position].number()) return *number;
  }
  return std::unexpected(numbered(messages::number, position));
}

std::expected<std::string, std::string> read_string(Args arguments, std::size_t position) {
  auto text = read_text(arguments, position);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string(*text);
}

std::expected<std::string_view, std::string> read_text(Args arguments, std::size_t position) {
  if (position < arguments.size()) {
    if (const std::string* text = arguments[position].text()) return *text;
  }
  return std::unexpected(numbered(messages::string, position));
}

std::expected<Vec3, std::string> read_vector(Args arguments, std::size_t position) {
  if (position < arguments.size()) {
    if (const vexa_script::Vector* vector = arguments[position].vector()) return Vec3{vector->x, vector->y, vector->z};
  }
  return std::unexpected(numbered(messages::vector, position));
}

std::optional<PlayerId> player_id_of(double number) {
  // Negative, fractional, NaN and infinite numbers are refused.
  if (!std::isfinite(number) || number < 0 || number != std::trunc(number)) return std::nullopt;
  constexpr double largest = std::numeric_limits<std::uint32_t>::max();
  // Larger numbers are clamped rather than refused: 5e9 becomes 4294967295.
  return PlayerId{number >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(number)};
}

std::expected<PlayerId, std::string> read_player_id(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const auto id = player_id_of(*number);
  if (!id) return std::unexpected(numbered(messages::player_id, position));
  return *id;
}

std::expected<PlayerId, std::string> read_player(Args arguments, std::size_t position,
                                                 const std::map<PlayerId, PlayerView>& players) {
  auto id = read_player_id(arguments, position);
  if (!id) return id;
  // Unlike the other readers, this message carries no argument position.
  if (!players.contains(*id)) return std::unexpected(std::string(messages::no_player));
  return id;
}

std::expected<std::uint32_t, std::string> read_count(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const double value = *number;
  // NaN fails both tests; 2.5 and 1000 fail as well, while 999 passes.
  if (!(value >= 1 && value <= 999) || value != std::trunc(value)) {
    return std::unexpected(numbered(messages::count, position));
  }
  return static_cast<std::uint32_t>(value);
}

std::expected<std::uint32_t, std::string> read_match_number(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const double value = *number;
  // Nothing but a non-number is refused: NaN, 0 and negatives all give 0, and 3.7 truncates to 3.
  if (std::isnan(value) || value <= 0) return 0U;
  constexpr double largest = std::numeric_limits<std::uint32_t>::max();
  return value >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

double next_random(std::uint64_t& state) {
  // The top 53 bits scaled by 2^-53 give a double in [0, 1), and `state` advances on each call.
  return static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53;
}

}  // namespace vexa_sim::scripting
