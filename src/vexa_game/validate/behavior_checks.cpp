// Each behaviour of an object checked against its object and the rest of the
// game, and converted: seconds to ticks, object names to live indexes, vehicle
// bodies completed from their kind's standard body.

#include <algorithm>
#include <string_view>

#include "vexa_core/names.hpp"
#include "vexa_core/text/code_points.hpp"
#include "vexa_core/text/placeholders.hpp"
#include "vexa_core/text/white_space.hpp"
#include "vexa_core/time/ticks.hpp"
#include "vexa_game/file/body_standards.hpp"
#include "vexa_game/validate/check_helpers.hpp"
#include "vexa_game/validate/checker.hpp"
#include "vexa_game/validate/messages.hpp"

namespace vexa_game::validate {

using detail::decimal;
using detail::to_vec3;
using detail::within;
using file::BehaviorDef;
using file::BodyDef;
using vexa_core::text::fill;
using vexa_core::text::plain_form;
using vexa_core::text::quoted_form;
using vexa_core::text::trim_white_space;
using vexa_core::time::ticks_at_least_one;
using vexa_core::time::ticks_from_seconds;

namespace {

// Limit in code points. It is measured on the prompt as written, before trimming, so surrounding
// white space counts towards the 40.
constexpr std::size_t max_prompt = 40;
constexpr std::size_t max_item_kind = 32;
// Item counts must lie in 1..999 inclusive; a count of 0 or 1000 fails.
constexpr std::uint32_t max_item_count = 999;
// A vehicle needs 1 to 8 seats, and at least one of them must be a driver's seat.
constexpr std::size_t max_seats = 8;

// Reads the name by the enum's underlying value, so it relies on EnumInfo<BodyDef>::names listing
// names in the enum's order.
std::string_view body_name(BodyDef body) { return file::EnumInfo<BodyDef>::names[static_cast<std::size_t>(body)]; }

// The body role a behaviour kind needs, or none when any role will do.
std::optional<BodyDef> required_body(const BehaviorDef& def) {
  // Picks the role at compile time from the alternative's type. An item needs a trigger body only
  // when it is picked up by touch. Buttons and detectors get no role, so step 3 of
  // Checker::behavior skips them; a detector's zone is checked separately in step 2.
  return std::visit(
      [](const auto& b) -> std::optional<BodyDef> {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, BehaviorDef::MovingPlatform> || std::is_same_v<B, BehaviorDef::Door> ||
                      std::is_same_v<B, BehaviorDef::Vehicle>) {
          return BodyDef::kinematic;
        } else if constexpr (std::is_same_v<B, BehaviorDef::Collectible> ||
                             std::is_same_v<B, BehaviorDef::PressurePlate> ||
                             std::is_same_v<B, BehaviorDef::KillZone> || std::is_same_v<B, BehaviorDef::JumpPad> ||
                             std::is_same_v<B, BehaviorDef::Launcher>) {
          return BodyDef::trigger;
        } else if constexpr (std::is_same_v<B, BehaviorDef::Item>) {
          return b.pickup == file::Pickup::touch ? std::optional(BodyDef::trigger) : std::nullopt;
        } else {
          return std::nullopt;  // button, detector
        }
      },
      def.value);
}

// The checks and the conversion of each kind of behaviour, step 4 of
// Checker::behavior. `base` is the behaviour's path.

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::MovingPlatform& b,
                     const file::ObjectDef&, const ObjectContext&) {
  // The period is given in seconds and must lie in 0.5..600. A failure is recorded and the
  // conversion still goes on, so later fields are also reported.
  if (!within(b.period, 0.5F, 600.0F)) {
    checker.fail(base + ".period", fill(messages::platform_period, {plain_form(b.period)}));
  }
  const vexa_core::Vec3 to = checker.point(base + ".to", to_vec3(b.to));
  // The seconds become ticks of 1/60 s, so a 2 s cycle is stored as 120 ticks.
  return {Behavior::MovingPlatform{to, ticks_at_least_one(b.period)}};
}

Behavior kind_checks(Checker&, const std::string&, const BehaviorDef::Collectible& b, const file::ObjectDef&,
                     const ObjectContext&) {
  return {Behavior::Collectible{b.score, b.score_to}};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::PressurePlate& b,
                     const file::ObjectDef&, const ObjectContext& context) {
  // Must lie in 1..player_limit. For example, with a limit of 8, a value of 0 or 9 fails.
  if (b.players_required < 1 || b.players_required > context.player_limit) {
    checker.fail(base + ".players_required",
                 fill(messages::plate_players, {decimal(b.players_required), decimal(context.player_limit)}));
  }
  // Resolves the door's name to its live index. On failure the returned index is 0.
  const std::size_t door = checker.activates(base + ".activates", b.activates, context);
  return {Behavior::PressurePlate{door, b.players_required}};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::Door& b, const file::ObjectDef&,
                     const ObjectContext&) {
  if (!within(b.duration, 0.1F, 60.0F)) {
    checker.fail(base + ".duration", fill(messages::door_duration, {plain_form(b.duration)}));
  }
  const vexa_core::Vec3 offset = checker.point(base + ".open_offset", to_vec3(b.open_offset));
  return {Behavior::Door{offset, ticks_at_least_one(b.duration)}};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::Button& b, const file::ObjectDef&,
                     const ObjectContext& context) {
  // Blankness is tested on the prompt as written, and so is length. The stored prompt is the
  // trimmed text.
  if (vexa_core::text::is_blank(b.prompt) || vexa_core::text::code_point_count(b.prompt) > max_prompt) {
    checker.fail(base + ".prompt", messages::button_prompt);
  }
  if (!within(b.radius, 0.5F, 10.0F)) {
    checker.fail(base + ".radius", fill(messages::button_radius, {plain_form(b.radius)}));
  }
  // The hold time must lie in 0.5..600 s. A hold without `activates` also fails, because there is
  // no door to keep open.
  if (b.hold && !within(*b.hold, 0.5F, 600.0F)) checker.fail(base + ".hold", messages::button_hold);
  if (b.hold && !b.activates) checker.fail(base + ".hold", messages::button_hold_alone);
  // `activates` and `hold` start empty and are filled only when the file gives them.
  Behavior::Button button{std::string(trim_white_space(b.prompt)), b.radius, std::nullopt, std::nullopt};
  if (b.activates) button.activates = checker.activates(base + ".activates", *b.activates, context);
  if (b.hold) button.hold = ticks_at_least_one(*b.hold);
  return {std::move(button)};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::Item& b, const file::ObjectDef&,
                     const ObjectContext&) {
  Behavior::Item item;
  // from_name yields an empty optional for an unknown name. The item then keeps its default
  // OneHand hold, and a failure is recorded.
  if (const auto hold = vexa_core::from_name<vexa_core::world::HoldStyle>(b.hold)) {
    item.hold = *hold;
  } else {
    checker.fail(base + ".hold", fill(messages::item_hold, {quoted_form(b.hold)}));
  }
  // `kind` is a view into b.kind. Emptiness is tested after trimming, while the 32-code-point
  // limit counts the untrimmed text.
  const std::string_view kind = trim_white_space(b.kind);
  if (kind.empty() || vexa_core::text::code_point_count(b.kind) > max_item_kind) {
    checker.fail(base + ".kind", messages::item_kind);
  }
  if (b.count < 1 || b.count > max_item_count) {
    checker.fail(base + ".count", fill(messages::item_count, {decimal(b.count)}));
  }
  if (b.needs) {
    const std::string_view needs = trim_white_space(*b.needs);
    // Both sides are trimmed before comparing, so kind " key " with needs "key" fails as
    // self-dependence.
    if (needs.empty() || needs == kind) checker.fail(base + ".needs", messages::item_needs);
    item.needs = std::string(needs);
  }
  // Copies the trimmed view into the item's own string.
  item.kind = kind;
  item.count = b.count;
  item.pickup = b.pickup;
  item.usable = b.usable;
  return {std::move(item)};
}

Behavior kind_checks(Checker&, const std::string&, const BehaviorDef::Detector&, const file::ObjectDef&,
                     const ObjectContext&) {
  return {Behavior::Detector{}};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::Vehicle& b,
                     const file::ObjectDef& object, const ObjectContext&) {
  using vexa_core::body::BodyKind;
  // The result is an optional BodyKind. Comparing it with Walker is true only when it holds
  // Walker, so an unknown name reaches the second branch.
  auto kind = vexa_core::from_name<BodyKind>(b.kind);
  if (kind == BodyKind::Walker) {
    checker.fail(base + ".kind", messages::vehicle_walker);
  } else if (!kind) {
    checker.fail(base + ".kind", fill(messages::vehicle_kind, {quoted_form(b.kind)}));
    // A fallback kind lets the standard body below still be built after an unknown name. A walker
    // kind is kept as it is.
    kind = BodyKind::Car;
  }
  const bool has_driver = std::any_of(b.seats.begin(), b.seats.end(), [](const auto& s) { return s.driver; });
  if (b.seats.empty() || b.seats.size() > max_seats || !has_driver) {
    checker.fail(base + ".seats", messages::vehicle_seats);
  }
  // Starts from the kind's standard body, and each field the file gives replaces one value.
  vexa_core::body::BodyParams body = file::standard_body(*kind);
  if (b.speed) body.speed = *b.speed;
  if (b.accel) body.accel = *b.accel;
  if (b.turn) body.turn = *b.turn;
  if (b.climb) body.climb = *b.climb;
  if (b.eye_height) body.eye_height = *b.eye_height;
  const file::Vec3& size = object.placement->size;
  // The collider box takes half the placement size on each axis. For example, a 4 × 2 × 6 m object
  // gives half-extents 2, 1, 3.
  body.collider = vexa_core::body::Collider::box({size[0] / 2.0F, size[1] / 2.0F, size[2] / 2.0F});
  // Vehicles never swim or hold items, whatever their standard body says.
  body.swims = false;
  body.hands = false;
  // The sanity test runs after all overrides and the collider are applied, so it judges the final
  // body.
  if (!body.is_sane()) checker.fail(base, messages::vehicle_limits);
  Behavior::Vehicle vehicle;
  vehicle.body = body;
  // Seat offsets are copied as written; the simulation bounds them.
  for (const file::SeatDef& seat : b.seats) vehicle.seats.push_back(Seat{to_vec3(seat.offset), seat.driver});
  return {std::move(vehicle)};
}

Behavior kind_checks(Checker&, const std::string&, const BehaviorDef::KillZone&, const file::ObjectDef&,
                     const ObjectContext&) {
  return {Behavior::KillZone{}};
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::JumpPad& b, const file::ObjectDef&,
                     const ObjectContext&) {
  // The speed must lie in 1..50 m/s; the value is stored unchanged.
  if (!within(b.speed, 1.0F, 50.0F)) checker.fail(base + ".speed", fill(messages::jump_speed, {plain_form(b.speed)}));
  return {Behavior::JumpPad{b.speed}};
}

// A launch zone's start rule: its seconds as ticks, or the live index of the
// object that starts it.
LaunchStart launch_start(Checker& checker, const std::string& base, const file::StartDef& start,
                         const ObjectContext& context) {
  // A Button start resolves an object name, while After and Every share the seconds check and
  // conversion.
  return std::visit(
      [&](const auto& rule) -> LaunchStart {
        using S = std::decay_t<decltype(rule)>;
        if constexpr (std::is_same_v<S, file::StartDef::Button>) {
          // `names` gives a name's position among all objects, and `live` maps that position to a
          // live index or nothing. A position past the end of `live` counts as not live.
          const auto found = context.names.find(rule.object);
          if (found == context.names.end()) {
            checker.fail(base + ".start.object", fill(messages::object_unknown, {quoted_form(rule.object)}));
            // Index 0 is returned after a recorded failure, so the launcher is still built.
            return {LaunchStart::Button{0}};
          }
          const auto live = found->second < context.live.size() ? context.live[found->second] : std::nullopt;
          if (!live) {
            checker.fail(base + ".start.object", fill(messages::object_not_live, {quoted_form(rule.object)}));
            return {LaunchStart::Button{0}};
          }
          return {LaunchStart::Button{*live}};
        } else {
          // Both After and Every need 1..3600 s. For example, Every with 30 s becomes 1800 ticks.
          if (!within(rule.seconds, 1.0F, 3600.0F)) checker.fail(base + ".start.seconds", messages::launcher_seconds);
          const std::uint32_t ticks = ticks_at_least_one(rule.seconds);
          if constexpr (std::is_same_v<S, file::StartDef::After>) {
            return {LaunchStart::After{ticks}};
          } else {
            return {LaunchStart::Every{ticks}};
          }
        }
      },
      start.value);
}

Behavior kind_checks(Checker& checker, const std::string& base, const BehaviorDef::Launcher& b,
                     const file::ObjectDef&, const ObjectContext& context) {
  // A launch zone may not itself lie inside an arena.
  if (context.in_arena) checker.fail(base, messages::launcher_in_arena);
  // Player bounds default to 1..player_limit. They are narrowed by the arena's own `players` entry
  // when it has one; a missing max keeps player_limit.
  std::uint32_t arena_min = 1;
  std::uint32_t arena_max = context.player_limit;
  if (const auto found = context.tables.arenas.find(b.arena); found != context.tables.arenas.end()) {
    if (const auto& players = found->second.players) {
      arena_min = players->min;
      if (players->max) arena_max = *players->max;
    }
  } else {
    checker.fail(base + ".arena", fill(messages::arena_unknown, {quoted_form(b.arena)}));
  }
  Behavior::Launcher launcher;
  launcher.arena = b.arena;
  // Values left out of the file take the arena's bounds. For example, an arena with players 2..6
  // and a file max of 8 gives min 2 and max 8, which fails because 8 > 6.
  launcher.min = b.min.value_or(arena_min);
  launcher.max = b.max.value_or(arena_max);
  if (!(1 <= launcher.min && launcher.min <= launcher.max && launcher.max <= arena_max)) {
    checker.fail(base, fill(messages::launcher_players,
                            {decimal(arena_max), decimal(launcher.min), decimal(launcher.max)}));
  }
  // The countdown must lie in 0..60 s, and 0 is allowed.
  if (!within(b.countdown, 0.0F, 60.0F)) checker.fail(base + ".countdown", messages::launcher_countdown);
  launcher.countdown = ticks_from_seconds(b.countdown);  // 0 launches at once
  launcher.start = launch_start(checker, base, b.start, context);
  return {std::move(launcher)};
}

}  // namespace


// Resolves a name to its position, requires the doors flag at that position, and returns the
// door's live index. A door with no live index yields 0.
std::size_t Checker::activates(std::string_view path, std::string_view name, const ObjectContext& context) {
  const auto found = context.names.find(name);
  if (found == context.names.end()) {
    fail(path, fill(messages::object_unknown, {quoted_form(name)}));
    return 0;
  }
  const std::size_t position = found->second;
  // `doors` is indexed by the same position as `names` and `live`. A position past its end counts
  // as not a door.
  if (position >= context.doors.size() || !context.doors[position]) {
    fail(path, fill(messages::not_a_door, {quoted_form(name)}));
    return 0;  // never used: the game is refused
  }
  return context.live[position].value_or(0);
}

// Runs four steps in order: repetition, detector zone, body role, then the kind's own checks.
// Every step runs even after an earlier failure, and only step 4 builds the result.
Behavior Checker::behavior(std::string_view path, const BehaviorDef& def, const file::ObjectDef& object,
                           const ObjectContext& context, SeenKinds& seen) {
  const std::string base(path);
  // The variant's index serves as the key for both `seen` and the table of kind names. Both
  // therefore follow BehaviorDef's alternative order.
  const std::size_t kind_index = def.value.index();
  const std::string_view kind_name = file::behavior_type_names[kind_index];

  // 1. Repetition.
  if (seen.test(kind_index)) fail(base, fill(messages::behavior_repeated, {kind_name}));
  // The bit is set after the test, so only the second and later behaviours of one kind on an
  // object fail.
  seen.set(kind_index);

  // 2. A detector's zone.
  const bool zone = object.body == BodyDef::trigger || object.body == BodyDef::liquid;
  if (std::holds_alternative<BehaviorDef::Detector>(def.value) && !zone) fail(base, messages::detector_zone);

  // 3. The body role.
  if (const auto role = required_body(def); role && object.body != *role) {
    // The message names the behaviour kind and the body role it needs.
    fail(base, fill(messages::behavior_body, {kind_name, body_name(*role)}));
  }

  // 4. The kind's own checks.
  return std::visit([&](const auto& kind) { return kind_checks(*this, base, kind, object, context); }, def.value);
}

}  // namespace vexa_game::validate
