// Hands the simulation's queued events to the handlers of the server scripts:
// most to the rules script of the event's area, touches and uses to the
// script of the object concerned.

#include <type_traits>

#include "vexa_sim/scripting/names.hpp"
#include "vexa_sim/scripting/script_runner.hpp"
#include "vexa_sim/simulation.hpp"

namespace vexa_sim::scripting {

namespace {

namespace ev = game::events;

// Player ids reach scripts as numbers, so each id is widened to double.
Value id(PlayerId player) { return Value(static_cast<double>(player.value)); }
// Counts also reach scripts as doubles; values above 2^53 would lose precision.
Value count(std::uint64_t n) { return Value(static_cast<double>(n)); }

// The list is reserved to its final size, then filled in the same order as `players`.
Value id_list(const std::vector<PlayerId>& players) {
  vexa_script::List list;
  list.reserve(players.size());
  for (PlayerId player : players) list.push_back(id(player));
  return Value(std::move(list));
}

// Clears the departing player when the leave handler's call is over.
class DepartureEnds {
 public:
  // Holds a reference to the runner's `departing` slot, so that slot must outlive this object.
  explicit DepartureEnds(std::optional<std::pair<PlayerId, game::PlayerInfo>>& departing) : departing_(departing) {}
  DepartureEnds(const DepartureEnds&) = delete;
  DepartureEnds& operator=(const DepartureEnds&) = delete;
  // Resetting in the destructor clears the record on normal return, on an early return and during
  // stack unwinding alike.
  ~DepartureEnds() { departing_.reset(); }

 private:
  std::optional<std::pair<PlayerId, game::PlayerInfo>>& departing_;
};

}  // namespace

// Handles each queued event in order and empties `events` at the end, so the caller must not
// expect them to remain.
void ScriptRunner::dispatch(Simulation& simulation, std::vector<game::ScopedEvent>& events,
                            Announcements& announcements) {
  for (game::ScopedEvent& scoped : events) {
    const Scope scope = scoped.scope;
    // Most branches call the rules script of the event's own area; only touch, use and owned
    // timers build another target.
    const CallTarget area = targets::Area{scope};
    // The tag's handler in the event table; the visitor below only picks the
    // script that gets it and the arguments.
    const std::string_view handler = game::handler_name(scoped.event);
    // Object names from the simulation pass through bare_name for this event's scope before a
    // script sees them.
    const auto name = [&](const std::string& object) { return Value(bare_name(simulation, scope, object)); };
    const auto call_area = [&](std::string_view callback, std::vector<Value> arguments) {
      call(simulation, area, callback, arguments, announcements);
    };
    // Uses the event's own handler name; call_area is used instead where another callback is
    // needed, such as used_handler_name.
    const auto to_area = [&](std::vector<Value> arguments) { call_area(handler, std::move(arguments)); };

    std::visit(
        [&](auto& event) {
          using E = std::decay_t<decltype(event)>;
          if constexpr (std::is_same_v<E, ev::PlayerJoin>) {
            to_area({id(event.player)});
          } else if constexpr (std::is_same_v<E, ev::PlayerLeave>) {
            // The API can still answer questions about the player during the
            // call, and only then: the record goes however the call ends.
            if (event.info) departing.emplace(event.player, *event.info);
            else departing.emplace(event.player, game::PlayerInfo{});
            // The guard is built after `departing` is filled, so it is destroyed at the end of
            // this branch, after the call; a missing info still leaves a default PlayerInfo for
            // the call to read.
            const DepartureEnds departure{departing};
            to_area({id(event.player)});
          } else if constexpr (std::is_same_v<E, ev::Touch>) {
            // A touch goes only to the touched object's script; if object_target finds none, the
            // event is dropped.
            if (auto target = object_target(simulation, event.object)) {
              const Value arguments[] = {id(event.player)};
              call(simulation, targets::Object{target->script, target->scope}, handler, arguments, announcements);
            }
          } else if constexpr (std::is_same_v<E, ev::Collected>) {
            to_area({id(event.player), name(event.object)});
          } else if constexpr (std::is_same_v<E, ev::Activated>) {
            to_area({name(event.object), Value(event.on)});
          } else if constexpr (std::is_same_v<E, ev::Plate>) {
            to_area({name(event.plate), count(event.count), count(event.required)});
          } else if constexpr (std::is_same_v<E, ev::Use>) {
            // An object with a script gets its own handler first, and then the area's used handler
            // receives the name from the target. Without a script, the area is still told if the
            // simulation knows the object's name; otherwise nothing is called.
            if (auto target = object_target(simulation, event.object)) {
              const Value arguments[] = {id(event.player)};
              call(simulation, targets::Object{target->script, target->scope}, handler, arguments, announcements);
              call_area(game::used_handler_name, {id(event.player), Value(std::move(target->name))});
            } else if (auto object = simulation.name_of(event.object)) {
              call_area(game::used_handler_name, {id(event.player), name(*object)});
            }
          } else if constexpr (std::is_same_v<E, ev::Timer>) {
            // A timer with no owner, or one owned by the area's own rules script, goes to the
            // area. Any other owner gets the call as an object script in the same scope.
            const auto record = areas.find(scope);
            if (!event.owner || (record != areas.end() && record->second.script == *event.owner)) {
              to_area({Value(event.name)});
            } else {
              const Value arguments[] = {Value(event.name)};
              call(simulation, targets::Object{*event.owner, scope}, handler, arguments, announcements);
            }
          } else if constexpr (std::is_same_v<E, ev::Pickup>) {
            to_area({id(event.player), Value(event.kind), count(event.count)});
          } else if constexpr (std::is_same_v<E, ev::UseItem>) {
            to_area({id(event.player), Value(event.kind),
                                    Value(vexa_script::Vector{event.target.x, event.target.y, event.target.z}),
                                    Value(static_cast<double>(event.charge))});
          } else if constexpr (std::is_same_v<E, ev::Drop>) {
            to_area({id(event.player), Value(event.kind), count(event.count)});
          } else if constexpr (std::is_same_v<E, ev::ObjectEnter>) {
            to_area({name(event.zone), name(event.object)});
          } else if constexpr (std::is_same_v<E, ev::ObjectLeave>) {
            to_area({name(event.zone), name(event.object)});
          } else if constexpr (std::is_same_v<E, ev::Enter>) {
            to_area({id(event.player), name(event.zone)});
          } else if constexpr (std::is_same_v<E, ev::Leave>) {
            to_area({id(event.player), name(event.zone)});
          } else if constexpr (std::is_same_v<E, ev::PlayerTouch>) {
            to_area({id(event.a), id(event.b)});
          } else if constexpr (std::is_same_v<E, ev::Hit>) {
            to_area({name(event.object), id(event.player)});
          } else if constexpr (std::is_same_v<E, ev::EnterVehicle>) {
            to_area({id(event.player), name(event.vehicle), count(event.seat)});
          } else if constexpr (std::is_same_v<E, ev::LeaveVehicle>) {
            to_area({id(event.player), name(event.vehicle)});
          } else if constexpr (std::is_same_v<E, ev::RunOver>) {
            to_area({name(event.vehicle), id(event.player)});
          } else if constexpr (std::is_same_v<E, ev::Body>) {
            to_area({id(event.player), Value(event.body)});
          } else if constexpr (std::is_same_v<E, ev::EnterLiquid>) {
            to_area({id(event.player), name(event.volume)});
          } else if constexpr (std::is_same_v<E, ev::LeaveLiquid>) {
            to_area({id(event.player), name(event.volume)});
          } else if constexpr (std::is_same_v<E, ev::Drowning>) {
            to_area({id(event.player), name(event.volume)});
          } else if constexpr (std::is_same_v<E, ev::Hurt>) {
            to_area({id(event.player), name(event.source)});
          } else if constexpr (std::is_same_v<E, ev::Health>) {
            to_area({id(event.player), Value(static_cast<double>(event.health)), Value(event.cause)});
          } else if constexpr (std::is_same_v<E, ev::Died>) {
            to_area({id(event.player), name(event.cause)});
          } else if constexpr (std::is_same_v<E, ev::Respawn>) {
            to_area({id(event.player)});
          } else if constexpr (std::is_same_v<E, ev::RoundStart>) {
            to_area({});
          } else if constexpr (std::is_same_v<E, ev::RoundEnd>) {
            to_area({Value(event.reason)});
          } else if constexpr (std::is_same_v<E, ev::Action>) {
            // The player and the action name come first, then each extra scalar in its original
            // order.
            std::vector<Value> arguments{id(event.player), Value(event.action)};
            for (const Scalar& argument : event.arguments) arguments.push_back(to_value(argument));
            to_area(std::move(arguments));
          } else if constexpr (std::is_same_v<E, ev::Announce>) {
            // No script is called here; the text is only collected, tagged with its area.
            announcements.emplace_back(scope, std::move(event.text));
          } else if constexpr (std::is_same_v<E, ev::MatchStart>) {
            to_area({count(event.match), Value(event.arena), id_list(event.players)});
          } else if constexpr (std::is_same_v<E, ev::MatchEnd>) {
            to_area({count(event.match), Value(event.arena), Value(event.reason)});
          } else if constexpr (std::is_same_v<E, ev::LaunchFull>) {
            to_area({Value(event.zone), id_list(event.overflow)});
          } else {
            // The condition depends on E, so it fires only when some event type reaches this
            // branch; a new event type without its own branch stops the build.
            static_assert(sizeof(E) == 0, "every event has a handler");
          }
        },
        scoped.event);
  }
  // Clearing keeps the vector's capacity for the next batch and keeps events from being handed out
  // twice.
  events.clear();
}

}  // namespace vexa_sim::scripting
