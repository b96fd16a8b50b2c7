// The reading functions of the server scripts alone (random also advances its
// state), and log; the readings both sides share are in shared_queries.cpp.

#include <cmath>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_sim/scripting/bindings.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

Value number(double value) { return Value(value); }
Value id_value(PlayerId id) { return Value(static_cast<double>(id.value)); }
Value vector_value(Vec3 v) { return Value(vexa_script::Vector{v.x, v.y, v.z}); }
Value text_value(const std::string& text) { return Value(text); }
Value float_value(float value) { return Value(static_cast<double>(value)); }

Value ids(const std::vector<PlayerId>& players) {
  vexa_script::List list;
  list.reserve(players.size());
  for (PlayerId id : players) list.push_back(id_value(id));
  return Value(std::move(list));
}

template <class Map, class Convert>
Answer player_entry(GameApi& api, Args arguments, Map& (View::*field)(), Convert convert, Value otherwise) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  const auto& map = (api.view.*field)();
  const auto found = map.find(player);
  return found == map.end() ? otherwise : convert(found->second);
}

}  // namespace

// GCC 12 (at -O1, with the sanitizers) takes each move of a script value into
// an answer for a read of variant alternatives the value does not hold: a false
// -Wmaybe-uninitialized from inside <variant>, quieted for these bindings only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace bindings {

// Queues the first argument's text as a log record; it reads no state and never fails.
Answer log(GameApi& api, Args arguments) {
  api.queue(commands::Log{log_text(arguments.empty() ? nullptr : &arguments[0])});
  return Value();
}

Answer players_in(GameApi& api, Args arguments) {
  VEXA_TRY(zone, read_string(arguments, 0));
  const auto& zones = api.view.zones();
  const auto found = zones.find(zone);
  if (found == zones.end()) return std::unexpected(fill(messages::no_zone, {quoted_form(zone)}));
  return ids(found->second);
}

Answer player_position(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::positions, vector_value, Value());
}

Answer owner_of(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  const auto& objects = api.view.objects();
  const auto found = objects.find(object);
  if (found == objects.end() || !found->second.owner) return Value();
  return id_value(*found->second.owner);
}

Answer random(GameApi& api, Args arguments) {
  // The state advances before the argument is looked at, failing calls included.
  const double u = next_random(api.view.rng);
  if (arguments.empty()) return number(u);
  const double* n = arguments[0].number();
  if (n == nullptr) return number(u);
  // Not finite fails like a number below 1: an infinite range has no whole draw.
  if (!(*n >= 1) || !std::isfinite(*n)) return std::unexpected(fill(messages::random_n, {api.function_name()}));
  const double range = std::floor(*n);
  return number(std::floor(range * u) + 1);
}

Answer aim_direction(GameApi& api, Args arguments) {
  VEXA_TRY(from, read_vector(arguments, 0));
  VEXA_TRY(to, read_vector(arguments, 1));
  VEXA_TRY(speed, read_number(arguments, 2));
  if (!within_position_limit(from) || !within_position_limit(to) || !std::isfinite(speed) || !(speed > 0)) {
    return fail(messages::aim);
  }
  return vector_value(ballistic_direction(from, to, static_cast<float>(speed), api.view.gravity));
}

Answer vehicle_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::vehicle_of, text_value, Value());
}

Answer body_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::body_of, text_value, Value("walker"));
}

Answer driver_of(GameApi& api, Args arguments) {
  VEXA_TRY(vehicle, read_string(arguments, 0));
  const auto& drivers = api.view.driver_of();
  const auto found = drivers.find(vehicle);
  return found == drivers.end() ? Value() : id_value(found->second);
}

Answer health_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::health_of, float_value, Value());
}

Answer liquid_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::liquid_of, text_value, Value());
}

Answer breath_of(GameApi& api, Args arguments) {
  return player_entry(api, arguments, &View::breath_of, float_value, Value());
}

}  // namespace bindings

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vexa_sim::scripting
