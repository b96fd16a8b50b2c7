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

std::string numbered(std::string_view message, std::size_t position) {
  return fill(message, {std::to_string(position + 1)});
}

}  // namespace

ApiFunction server_function(std::string_view name) {
  if (ApiFunction function = query_function(name)) return function;
  if (ApiFunction function = output_function(name)) return function;
  if (ApiFunction function = change_function(name)) return function;
  return player_change_function(name);
}

GameApi::GameApi() {
  const auto& names = api::server_functions();
  by_index_.reserve(names.size());
  for (const std::string& name : names) by_index_.push_back(server_function(name));
}

std::vector<std::string> GameApi::functions() const { return api::server_functions(); }

Answer GameApi::call(std::uint32_t function_index, Args arguments) {
  const auto& names = api::server_functions();
  if (function_index >= by_index_.size() || by_index_[function_index] == nullptr) {
    const std::string_view name = function_index < names.size() ? std::string_view(names[function_index]) : "";
    return std::unexpected(fill(messages::not_implemented, {vexa_core::text::quoted_form(name)}));
  }
  return by_index_[function_index](*this, arguments);
}

std::expected<double, std::string> read_number(Args arguments, std::size_t position) {
  if (position < arguments.size()) {
    if (const double* number = arguments[position].number()) return *number;
  }
  return std::unexpected(numbered(messages::number, position));
}

std::expected<std::string, std::string> read_string(Args arguments, std::size_t position) {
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

std::expected<PlayerId, std::string> read_player_id(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const double value = *number;
  if (!std::isfinite(value) || value < 0 || value != std::trunc(value)) {
    return std::unexpected(numbered(messages::player_id, position));
  }
  constexpr double largest = std::numeric_limits<std::uint32_t>::max();
  return PlayerId{value >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value)};
}

std::expected<PlayerId, std::string> read_player(Args arguments, std::size_t position,
                                                 const std::map<PlayerId, PlayerView>& players) {
  auto id = read_player_id(arguments, position);
  if (!id) return id;
  if (!players.contains(*id)) return std::unexpected(std::string(messages::no_player));
  return id;
}

std::expected<std::uint32_t, std::string> read_count(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const double value = *number;
  if (!(value >= 1 && value <= 999) || value != std::trunc(value)) {
    return std::unexpected(numbered(messages::count, position));
  }
  return static_cast<std::uint32_t>(value);
}

std::expected<std::uint32_t, std::string> read_match_number(Args arguments, std::size_t position) {
  auto number = read_number(arguments, position);
  if (!number) return std::unexpected(std::move(number.error()));
  const double value = *number;
  if (std::isnan(value) || value <= 0) return 0U;
  constexpr double largest = std::numeric_limits<std::uint32_t>::max();
  return value >= largest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

double next_random(std::uint64_t& state) {
  return static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53;
}

}  // namespace vexa_sim::scripting
