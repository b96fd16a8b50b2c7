// The functions that change one player's character. Each checks its
// arguments in a fixed order, corrects the view so that later reads of the
// same call see the change, and queues one command.

#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"

namespace vexa_sim::scripting {

namespace {

#define VEXA_TRY(name, expression)                                          \
  auto name##_read = (expression);                                          \
  if (!name##_read) return std::unexpected(std::move(name##_read.error())); \
  auto& name = *name##_read

Answer teleport(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(position, read_vector(arguments, 1));
  if (!within_position_limit(position)) return std::unexpected(std::string(messages::position_limit));
  api.view.positions()[player] = position;
  api.commands.push_back(commands::Teleport{player, position});
  return Value();
}

Answer set_body(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  VEXA_TRY(body, read_string(arguments, 1));
  if (body != "walker" && !api.view.bodies().contains(body)) {
    return std::unexpected(vexa_core::text::fill(messages::no_body, {vexa_core::text::quoted_form(body)}));
  }
  api.view.body_of()[player] = body;
  api.commands.push_back(commands::SetBody{player, std::move(body)});
  return Value();
}

Answer respawn(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  api.commands.push_back(commands::Respawn{player});
  return Value();
}

#undef VEXA_TRY

constexpr std::pair<std::string_view, ApiFunction> table[] = {
    {"teleport", teleport},
    {"set_body", set_body},
    {"respawn", respawn},
};

}  // namespace

ApiFunction player_change_function(std::string_view name) {
  for (const auto& [entry_name, function] : table) {
    if (entry_name == name) return function;
  }
  return nullptr;
}

}  // namespace vexa_sim::scripting
