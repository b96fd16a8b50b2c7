// The functions that change one player's character. Each checks its
// arguments in a fixed order, corrects the view so that later reads of the
// same call see the change, and queues one command. Names only the
// simulation knows (look variants, poses, rig parts) are judged when the
// command is applied.

#include <cmath>
#include <string_view>
#include <utility>

#include "vexa_core/names.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/utf8.hpp"
#include "vexa_sim/scripting/bindings.hpp"
#include "vexa_sim/scripting/function_table.hpp"
#include "vexa_sim/scripting/game_api.hpp"
#include "vexa_sim/scripting/messages.hpp"
#include "vexa_sim/scripting/names.hpp"

namespace vexa_sim::scripting {

using vexa_core::text::fill;
using vexa_core::text::quoted_form;

namespace {

// Both scale bounds are inclusive and also fill the scale message.
constexpr double smallest_scale = 0.5;
constexpr double largest_scale = 3;
// This bound is checked on each offset axis separately in attach.
constexpr float largest_offset = 2;

// Every character binding reads its player from argument 0 and checks it against the view's
// players.
std::expected<PlayerId, std::string> player_of(GameApi& api, Args arguments) {
  return read_player(arguments, 0, api.view.players());
}

// A fixed name (face, socket, visibility, shape) looked up exactly.
template <class E>
std::expected<E, std::string> read_named(Args arguments, std::size_t position, std::string_view message) {
  auto text = read_string(arguments, position);
  if (!text) return std::unexpected(std::move(text.error()));
  // The whole text must equal a known name. On failure, fail puts the given text into the
  // message's placeholder.
  if (const auto value = vexa_core::from_name<E>(*text)) return *value;
  return fail(message, *text);
}

// A movement factor: finite, from 0 to 4.
std::expected<float, std::string> read_factor(Args arguments) {
  auto factor = read_number(arguments, 1);
  if (!factor) return std::unexpected(std::move(factor.error()));
  // Written as a negated range test so that NaN is refused.
  if (!(*factor >= 0 && *factor <= 4)) return fail(messages::factor);
  return static_cast<float>(*factor);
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

Answer set_player_color(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(text, read_string(arguments, 1));
  VEXA_TRY(colour, parse_color(text));
  // The view is not corrected here, so later reads in the same call still see the old colour.
  api.queue(commands::SetPlayerColor{player, colour});
  return Value();
}

Answer teleport(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(position, read_vector(arguments, 1));
  // The limit is checked before the view is corrected, so a refused teleport leaves the view as it
  // was.
  if (!within_position_limit(position)) return fail(messages::position_limit);
  api.view.positions()[player] = position;
  api.queue(commands::Teleport{player, position});
  return Value();
}

Answer set_spawn(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  std::optional<Vec3> spawn;
  // A missing or nil position queues an empty spawn.
  if (!absent(arguments, 1)) {
    VEXA_TRY(position, read_vector(arguments, 1));
    if (!within_position_limit(position)) return fail(messages::position_limit);
    spawn = position;
  }
  api.queue(commands::SetSpawn{player, spawn});
  return Value();
}

Answer enter(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(vehicle, read_string(arguments, 1));
  // The vehicle must already be an object name in the view, including one that the same call
  // created through fresh_name.
  if (!api.view.objects().contains(vehicle)) return fail(messages::unknown_object, vehicle);
  std::optional<std::uint8_t> seat;
  if (!absent(arguments, 2)) {
    const double* number = arguments[2].number();
    // The seat must be a whole number from 0 to 7: 3 passes, while 2.5, 8 and NaN are refused.
    if (number == nullptr || !(*number >= 0 && *number <= 7) || *number != std::trunc(*number)) {
      return fail(messages::seat);
    }
    seat = static_cast<std::uint8_t>(*number);
  }
  // The player is recorded as riding the named vehicle, so later reads in the same call see it.
  api.view.vehicle_of()[player] = vehicle;
  api.queue(commands::Enter{player, std::move(vehicle), seat});
  return Value();
}

Answer leave_vehicle(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  // Erasing a player who has no vehicle changes nothing, but the command is queued anyway.
  api.view.vehicle_of().erase(player);
  api.queue(commands::LeaveVehicle{player});
  return Value();
}

Answer set_body(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(body, read_string(arguments, 1));
  // "walker" is always accepted, even if the bodies section does not name it.
  if (body != "walker" && !api.view.bodies().contains(body)) return fail(messages::no_body, body);
  api.view.body_of()[player] = body;
  api.queue(commands::SetBody{player, std::move(body)});
  return Value();
}

Answer set_speed(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(factor, read_factor(arguments));
  // Only the speed is set; the jump and freeze fields stay empty.
  api.queue(commands::SetMovement{player, factor, std::nullopt, std::nullopt});
  return Value();
}

Answer set_jump(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(factor, read_factor(arguments));
  api.queue(commands::SetMovement{player, std::nullopt, factor, std::nullopt});
  return Value();
}

Answer freeze(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  // Follows truth: freeze(p) and freeze(p, 0) freeze the player, while freeze(p, nil) and
  // freeze(p, false) unfreeze them.
  api.queue(commands::SetMovement{player, std::nullopt, std::nullopt, truth(arguments, 1)});
  return Value();
}

Answer set_look(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(variant, read_string(arguments, 1));
  api.queue(commands::SetLook{player, std::move(variant)});
  return Value();
}

Answer set_scale(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(scale, read_number(arguments, 1));
  // NaN fails here. A refusal reads "scale must be between 0.5 and 3".
  if (!(scale >= smallest_scale && scale <= largest_scale)) {
    return std::unexpected(fill(messages::scale, {vexa_core::text::plain_form(smallest_scale),
                                                  vexa_core::text::plain_form(largest_scale)}));
  }
  api.queue(commands::SetScale{player, static_cast<float>(scale)});
  return Value();
}

Answer set_player_visibility(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(visibility, read_named<vexa_core::world::Visibility>(arguments, 1, messages::no_visibility));
  api.queue(commands::SetPlayerVisibility{player, visibility});
  return Value();
}

Answer set_face(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(face, read_named<vexa_core::character::Face>(arguments, 1, messages::no_face));
  api.queue(commands::SetFace{player, face});
  return Value();
}

Answer set_pose(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(pose, read_string(arguments, 1));
  const Value* given = argument(arguments, 2);
  // Seconds default to 3 when the third argument is missing or not a number, so a text such as "5"
  // gives 3 rather than an error.
  const double* number = given != nullptr ? given->number() : nullptr;
  const double seconds = number != nullptr ? *number : 3;
  if (!(seconds >= 0 && seconds <= 600)) return fail(messages::pose_seconds);
  api.queue(commands::SetPose{player, std::move(pose), static_cast<float>(seconds)});
  return Value();
}

Answer attach(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(socket, read_named<vexa_core::character::Socket>(arguments, 1, messages::no_socket));
  VEXA_TRY(template_name, read_string(arguments, 2));
  // The template must be known to the view before an offset is read.
  if (!api.view.templates().contains(template_name)) return fail(messages::no_template, template_name);
  // A missing or nil offset means no offset, (0, 0, 0).
  Vec3 offset{};
  if (!absent(arguments, 3)) {
    const vexa_script::Vector* given = arguments[3].vector();
    if (given == nullptr) return fail(messages::offset_kind);
    offset = Vec3{given->x, given->y, given->z};
  }
  // Each axis must lie within ±2, so (1.5, -2, 0) passes and (2.1, 0, 0) is refused. NaN fails
  // because the comparison is false.
  for (const float coordinate : {offset.x, offset.y, offset.z}) {
    if (!(std::fabs(coordinate) <= largest_offset)) return fail(messages::offset_range);
  }
  api.queue(commands::Attach{player, socket, std::move(template_name), offset});
  return Value();
}

Answer detach(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  std::optional<vexa_core::character::Socket> socket;
  // Only a text names a socket. If the second argument is missing or of another kind, the socket
  // stays empty in the command.
  if (arguments.size() >= 2 && arguments[1].text() != nullptr) {
    VEXA_TRY(named, read_named<vexa_core::character::Socket>(arguments, 1, messages::no_socket));
    socket = named;
  }
  api.queue(commands::Detach{player, socket});
  return Value();
}

Answer set_part(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  VEXA_TRY(part, read_string(arguments, 1));
  const auto length = vexa_core::text::utf8_length(part);
  // Counted in UTF-8 characters; an empty optional from utf8_length is refused as well.
  if (!length || *length < 1 || *length > 32) return fail(messages::part_name);
  std::optional<Vec3> size;
  if (!absent(arguments, 2)) {
    const vexa_script::Vector* given = arguments[2].vector();
    if (given == nullptr) return fail(messages::size_kind);
    size = Vec3{given->x, given->y, given->z};
  }
  // With no text in the fourth argument, the part keeps its colour. "team" selects the team
  // colour, and any other text must be a "#rrggbb" colour.
  PartColour colour = KeepColour{};
  if (const std::string* text = arguments.size() >= 4 ? arguments[3].text() : nullptr) {
    if (*text == "team") {
      colour = TeamColour{};
    } else {
      VEXA_TRY(parsed, parse_color(*text));
      colour = parsed;
    }
  }
  std::optional<vexa_core::world::Shape> shape;
  // A shape is read only from a text in the fifth argument; otherwise it stays empty.
  if (const std::string* text = arguments.size() >= 5 ? arguments[4].text() : nullptr) {
    // Capsules are for bodies' colliders, not for parts scripts choose.
    const auto named = vexa_core::from_name<vexa_core::world::Shape>(*text);
    if (!named || *named == vexa_core::world::Shape::Capsule) return fail(messages::no_shape, *text);
    shape = named;
  }
  api.queue(commands::SetPart{player, std::move(part), size, colour, shape});
  return Value();
}

Answer respawn(GameApi& api, Args arguments) {
  VEXA_TRY(player, player_of(api, arguments));
  // Takes no argument beyond the player and does not change the view.
  api.queue(commands::Respawn{player});
  return Value();
}

}  // namespace bindings

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vexa_sim::scripting
