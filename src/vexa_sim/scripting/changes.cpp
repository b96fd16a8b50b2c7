// The functions that change the calling area rather than one player: its
// objects, its state and timers, and its rounds and matches. Each checks its arguments in
// a fixed order, corrects the view so that later reads of the same call see
// the change, and queues one command.

#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_sim/scripting/bindings.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

// GCC 12 (at -O1, with the sanitizers) takes each move of a script value into
// an answer for a read of variant alternatives the value does not hold: a false
// -Wmaybe-uninitialized from inside <variant>, quieted for these bindings
// and their helpers only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// The doors of the view keep their old state: a door starts to move only at
// its scheduled tick.
Answer door(GameApi& api, Args arguments, bool open) {
  // Any string is accepted here: the door is not looked up before queuing, and the view is left
  // unchanged.
  VEXA_TRY(object, read_string(arguments, 0));
  api.queue(commands::Door{std::move(object), open});
  return Value();
}

// A live object of the area or an object of its landscape.
std::expected<std::string, std::string> read_area_object(GameApi& api, Args arguments) {
  auto object = read_string(arguments, 0);
  if (!object) return object;
  // Live objects are looked up by the bare name and landscape objects by the area's prefix plus
  // that name, so either one satisfies the check.
  if (!api.view.objects().contains(*object) && !api.view.landscape->id_of(api.view.prefix + *object)) {
    return fail(messages::unknown_object, *object);
  }
  return object;
}

// The reason of an early end: a given word of 1 to 32 characters, else "script".
std::expected<std::string, std::string> read_reason(Args arguments) {
  // A missing first argument, or one that is not a string (a number, say), gives "script" rather
  // than an error.
  const std::string* given = arguments.empty() ? nullptr : arguments[0].text();
  if (given == nullptr) return std::string("script");
  const auto length = vexa_core::text::utf8_length(*given);
  // The length counts UTF-8 characters, not bytes, so 32 two-byte characters pass; text that
  // utf8_length cannot measure fails.
  if (!length || *length < 1 || *length > 32) return fail(messages::reason);
  return *given;
}

}  // namespace

namespace bindings {

Answer set_color(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  VEXA_TRY(text, read_string(arguments, 1));
  VEXA_TRY(colour, parse_color(text));
  // A missing or non-number third argument leaves the glow at 1, so the colour passes through
  // unscaled.
  double glow = 1;
  if (arguments.size() >= 3) {
    if (const double* given = arguments[2].number()) {
      // The negated test also refuses NaN.
      if (!(*given >= 1 && *given <= 50)) return fail(messages::glow);
      glow = *given;
    }
  }
  const auto scale = static_cast<float>(glow);
  // The scaled parts may exceed 1: colour (0.2, 0.5, 1) with glow 4 becomes (0.8, 2, 4).
  colour = Vec3{colour.x * scale, colour.y * scale, colour.z * scale};
  api.queue(commands::SetColor{std::move(object), colour});
  return Value();
}

Answer spawn(GameApi& api, Args arguments) {
  VEXA_TRY(template_name, read_string(arguments, 0));
  if (!api.view.templates().contains(template_name)) return fail(messages::no_template, template_name);
  VEXA_TRY(position, read_vector(arguments, 1));
  if (!within_position_limit(position)) return fail(messages::position_limit);
  // fresh_name already adds the name to the view's objects, so the next line only sets the
  // position of that entry.
  VEXA_TRY(name, GameApi::fresh_name(api.view, template_name, argument(arguments, 2)));
  api.view.objects()[name].position = position;
  api.queue(commands::Spawn{std::move(template_name), position, name});
  // The script gets back the name actually used, which is generated (template name, " #", counter)
  // when none was given.
  return Value(std::move(name));
}

Answer launch(GameApi& api, Args arguments) {
  VEXA_TRY(template_name, read_string(arguments, 0));
  if (!api.view.templates().contains(template_name)) return fail(messages::no_template, template_name);
  VEXA_TRY(from, read_vector(arguments, 1));
  VEXA_TRY(direction, read_vector(arguments, 2));
  VEXA_TRY(speed, read_number(arguments, 3));
  const bool direction_finite =
      std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
  // Only finiteness of the direction is checked, so a zero vector passes; NaN speed fails the
  // negated range test.
  if (!within_position_limit(from) || !direction_finite || !(speed >= 0 && speed <= 200)) {
    return fail(messages::launch_range);
  }
  std::optional<PlayerId> owner;
  // Only a number in the fifth place is read as an owner; another type leaves no owner, while a
  // number that names no player fails the call.
  if (arguments.size() >= 5 && arguments[4].number() != nullptr) {
    VEXA_TRY(player, read_player(arguments, 4, api.view.players()));
    owner = player;
  }
  VEXA_TRY(name, GameApi::fresh_name(api.view, template_name, argument(arguments, 5)));
  // Replaces the entry that fresh_name reserved, setting its start point and owner.
  api.view.objects()[name] = ObjectView{from, {}, owner};
  api.queue(commands::Launch{std::move(template_name), name, owner, from, direction, static_cast<float>(speed)});
  return Value(std::move(name));
}

Answer place_item(GameApi& api, Args arguments) {
  VEXA_TRY(kind, read_string(arguments, 0));
  VEXA_TRY(count, read_count(arguments, 1));
  VEXA_TRY(position, read_vector(arguments, 2));
  if (!within_position_limit(position)) return fail(messages::position_limit);
  // No name argument is passed, so items always get a generated name built from the kind.
  VEXA_TRY(name, GameApi::fresh_name(api.view, kind, nullptr));
  // The item lies where it was put, so position_of answers that at once.
  api.view.objects()[name].position = position;
  api.queue(commands::PlaceItem{std::move(kind), name, count, position});
  return Value(std::move(name));
}

Answer remove(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  // Erasing first means later reads in the same call no longer see the object; an unknown name
  // erases nothing, yet the command is still queued.
  api.view.objects().erase(object);
  api.queue(commands::Remove{std::move(object)});
  return Value();
}

Answer open(GameApi& api, Args arguments) { return door(api, arguments, true); }

Answer close(GameApi& api, Args arguments) { return door(api, arguments, false); }

Answer move_to(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_string(arguments, 0));
  VEXA_TRY(target, read_vector(arguments, 1));
  VEXA_TRY(seconds, read_number(arguments, 2));
  // Only live objects qualify, not landscape ones; all three arguments are read first, so a type
  // error is reported before an unknown object.
  if (!api.view.objects().contains(object)) return fail(messages::unknown_object, object);
  // The view keeps the old position, since the move takes place over ticks after the script
  // returns.
  if (!within_position_limit(target) || !(seconds >= 0 && seconds <= 600)) return fail(messages::move_target);
  api.queue(commands::MoveTo{std::move(object), target, ticks_of(seconds)});
  return Value();
}

Answer set_visible(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_area_object(api, arguments));
  api.queue(commands::SetVisible{std::move(object), truth(arguments, 1)});
  return Value();
}

Answer set_solid(GameApi& api, Args arguments) {
  VEXA_TRY(object, read_area_object(api, arguments));
  api.queue(commands::SetSolid{std::move(object), truth(arguments, 1)});
  return Value();
}

Answer set_state(GameApi& api, Args arguments) {
  VEXA_TRY(key, read_string(arguments, 0));
  std::optional<Scalar> value;
  // With no second argument, or when to_scalar gives no value, the key is erased from the view and
  // the command carries no value.
  if (arguments.size() >= 2) value = to_scalar(arguments[1]);
  if (value) api.view.state()[key] = *value;
  else api.view.state().erase(key);
  api.queue(commands::SetState{std::move(key), std::move(value)});
  return Value();
}

Answer set_timer(GameApi& api, Args arguments) {
  // The duration first, so that a bad duration is reported whatever the name.
  VEXA_TRY(seconds, read_number(arguments, 1));
  if (!(seconds >= 0 && seconds <= 3600)) return fail(messages::timer_seconds);
  VEXA_TRY(name, read_string(arguments, 0));
  api.queue(commands::SetTimer{std::move(name), ticks_of(seconds)});
  return Value();
}

Answer clear_timer(GameApi& api, Args arguments) {
  VEXA_TRY(name, read_string(arguments, 0));
  api.queue(commands::ClearTimer{std::move(name)});
  return Value();
}

Answer restart(GameApi& api, Args) {
  api.queue(commands::Restart{});
  return Value();
}

Answer end_round(GameApi& api, Args arguments) {
  VEXA_TRY(reason, read_reason(arguments));
  api.queue(commands::EndRound{std::move(reason)});
  return Value();
}

Answer start_match(GameApi& api, Args arguments) {
  VEXA_TRY(arena, read_string(arguments, 0));
  // The arena is checked before the scope, so an unknown arena is reported even outside the lobby.
  if (!api.view.arenas().contains(arena)) return fail(messages::no_arena, arena);
  if (!api.view.scope.is_lobby()) return fail(messages::lobby_only);
  std::optional<std::string> zone;
  // A zone is optional, but if one is given it must be a string naming a zone the view knows.
  if (!absent(arguments, 1)) {
    VEXA_TRY(name, read_string(arguments, 1));
    if (!api.view.zones().contains(name)) return fail(messages::no_zone, name);
    zone = std::move(name);
  }
  api.queue(commands::StartMatch{std::move(arena), std::move(zone)});
  return Value();
}

Answer end_match(GameApi& api, Args arguments) {
  // The lobby check comes before the reason, and the message names the function as GameApi::call
  // recorded it before this binding ran.
  if (api.view.scope.is_lobby()) return std::unexpected(fill(messages::match_only, {api.function_name()}));
  VEXA_TRY(reason, read_reason(arguments));
  api.queue(commands::EndMatch{std::move(reason)});
  return Value();
}

Answer send_to_lobby(GameApi& api, Args arguments) {
  VEXA_TRY(player, read_player(arguments, 0, api.view.players()));
  api.queue(commands::SendToLobby{player});
  return Value();
}

}  // namespace bindings

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::uint64_t ticks_of(double seconds) { return vexa_core::time::long_ticks_from_seconds(seconds); }

bool within_position_limit(Vec3 position) {
  // Each coordinate must be finite and at most 10000 in magnitude: (9999, -10000, 0) passes, while
  // 10000.5 or NaN fails.
  constexpr float limit = 10000;
  for (const float coordinate : {position.x, position.y, position.z}) {
    if (!std::isfinite(coordinate) || std::fabs(coordinate) > limit) return false;
  }
  return true;
}

std::expected<std::string, std::string> GameApi::fresh_name(View& view, std::string_view template_name,
                                                             const Value* name) {
  auto& objects = view.objects();
  // A name that is not a string, or is blank, counts as no name at all and leads to a generated
  // one.
  const std::string* given = name != nullptr ? name->text() : nullptr;
  std::string chosen;
  if (given != nullptr && !vexa_core::text::is_blank(*given)) {
    // A taken name fails without advancing the counter.
    if (objects.contains(*given)) return fail(messages::name_taken, *given);
    chosen = *given;
  } else {
    // One counter serves every template and is incremented before use, skipping names already
    // taken: with the counter at 4 and "crate #5" taken, the result is "crate #6" and the counter
    // ends at 6.
    do {
      ++view.name_counter;
      chosen = std::string(template_name) + " #" + std::to_string(view.name_counter);
    } while (objects.contains(chosen));
  }
  // The empty entry reserves the name at once, so a later call in the same script cannot choose it
  // again; callers then fill in its fields.
  objects.emplace(chosen, ObjectView{});
  return chosen;
}

}  // namespace vexa_sim::scripting
