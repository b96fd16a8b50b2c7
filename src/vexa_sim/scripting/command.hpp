/*
 * Lists everything a server script may ask of the simulation, as plain structs that carry only the
 * validated arguments. Output for one player or a whole area is wrapped in Private and reaches the
 * queue through commands::Private. Every request is one alternative of the Command variant, and
 * the variant's index serves as the command's number. Queued pairs a command with the manifest row
 * of the function that queued it, so a later refusal can name that function.
 */
#pragma once
// What a server script asks of the simulation. Scripts never change the world
// while they run: the API queues these, and the runner applies them in queue
// order once the script has returned. Objects are named as the calling area
// sees them; the runner puts the area's instance prefix in front.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vexa_core/character/names.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/scalar.hpp"
#include "vexa_core/world/scope.hpp"
#include "vexa_core/world/visibility.hpp"
#include "vexa_sim/character_options.hpp"
#include "vexa_sim/scripting/client_event.hpp"

namespace vexa_sim::api {
// Only a pointer to this type is held below, so a declaration is enough here.
struct Function;
}

namespace vexa_sim::scripting {

using vexa_core::Vec3;
using vexa_core::world::PlayerId;
using vexa_core::world::Scalar;
using vexa_core::world::Scope;

// Output meant for one player (or every player of one area).
namespace privates {
struct Announce { PlayerId player; std::string text; };
// The colour defaults to white when the queuing code gives none.
struct Show { PlayerId player; std::string slot; std::string text; Vec3 colour{1, 1, 1}; };
struct Event {
  // A Scope sends the event to every player of that area, and a PlayerId sends it to that one
  // player.
  std::variant<Scope, PlayerId> target;
  client_scripts::ClientEvent event;
};
}  // namespace privates

// A wrapper, so that commands::Private and privates::Event can both name this output as one type.
struct Private {
  std::variant<privates::Announce, privates::Show, privates::Event> value;
};

namespace commands {
struct Log { std::string text; };
struct Announce { std::string text; };
struct Private { scripting::Private output; };
struct SetColor { std::string object; Vec3 colour; };
struct AddScore { PlayerId player; std::int32_t amount = 0; };
struct SetScore { PlayerId player; std::int32_t score = 0; };
struct SetTeamScore { std::string team; std::int32_t score = 0; };
struct SetTeam { PlayerId player; std::optional<std::string> team; };
struct SetPlayerColor { PlayerId player; Vec3 colour; };
struct Teleport { PlayerId player; Vec3 position; };
struct Enter { PlayerId player; std::string vehicle; std::optional<std::uint8_t> seat; };
struct LeaveVehicle { PlayerId player; };
struct SetSpawn { PlayerId player; std::optional<Vec3> position; };
// Each field is optional on its own, so one command may carry any subset of speed, jump and
// frozen.
struct SetMovement {
  PlayerId player;
  std::optional<float> speed;
  std::optional<float> jump;
  std::optional<bool> frozen;
};
struct SetLook { PlayerId player; std::string variant; };
struct SetBody { PlayerId player; std::string body; };
// What `allow` turns on or off.
enum class Ability : std::uint8_t { Swim, Dive };
// A default-built Allow names Swim, so a command built without `what` turns swimming on or off.
struct Allow { PlayerId player; Ability what = Ability::Swim; std::optional<bool> allowed; };
struct SetBreath { PlayerId player; std::optional<float> seconds; };
// How a health command changes the health.
enum class HealthChange : std::uint8_t { Damage, Heal, Set };
// A default-built Health uses Set, so `kind` must be filled in for damage or healing.
struct Health { HealthChange kind = HealthChange::Set; PlayerId player; float amount = 0; std::string cause; };
struct SetScale { PlayerId player; float scale = 1; };
struct SetFace { PlayerId player; vexa_core::character::Face face{}; };
struct SetPlayerVisibility { PlayerId player; vexa_core::world::Visibility visibility{}; };
struct SetPose { PlayerId player; std::string pose; float seconds = 0; };
struct Attach { PlayerId player; vexa_core::character::Socket socket{}; std::string template_name; Vec3 offset; };
struct Detach { PlayerId player; std::optional<vexa_core::character::Socket> socket; };
struct SetPart {
  PlayerId player;
  std::string part;
  std::optional<Vec3> size;
  PartColour colour;
  std::optional<vexa_core::world::Shape> shape;
};
struct Remove { std::string object; };
struct Door { std::string object; bool open = false; };
// The tick count comes from ticks_of, after move_to has checked that the seconds lie between 0 and
// 600.
struct MoveTo { std::string object; Vec3 target; std::uint64_t ticks = 0; };
struct SetVisible { std::string object; bool visible = true; };
struct SetSolid { std::string object; bool solid = true; };
// An empty value means the key is erased; set_state also erases it from the view in that case.
struct SetState { std::string key; std::optional<Scalar> value; };
struct SetPlayerData { PlayerId player; std::string key; std::optional<Scalar> value; };
// The name is already reserved in the view by GameApi::fresh_name when the command is queued, so
// two spawns in one call never share a name.
struct Spawn { std::string template_name; Vec3 position; std::string name; };
struct Launch {
  std::string template_name;
  std::string name;
  std::optional<PlayerId> owner;
  Vec3 start;
  Vec3 direction;
  // The speed arrives as a double between 0 and 200 and is narrowed to float here.
  float speed = 0;
};
struct SetTimer { std::string name; std::uint64_t ticks = 0; };
struct ClearTimer { std::string name; };
struct Respawn { PlayerId player; };
struct Restart {};
struct EndRound { std::string reason; };
struct Give { PlayerId player; std::string kind; std::uint32_t count = 0; };
struct Take { PlayerId player; std::string kind; std::uint32_t count = 0; };
// The count comes from read_count, so it is a whole number from 1 to 999.
struct PlaceItem { std::string kind; std::string name; std::uint32_t count = 0; Vec3 position; };
struct StartMatch { std::string arena; std::optional<std::string> zone; };
struct EndMatch { std::string reason; };
struct SendToLobby { PlayerId player; };
}  // namespace commands

// The variant index is the command's number.
using Command = std::variant<
    commands::Log, commands::Announce, commands::Private, commands::SetColor, commands::AddScore, commands::SetScore,
    commands::SetTeamScore, commands::SetTeam, commands::SetPlayerColor, commands::Teleport, commands::Enter,
    commands::LeaveVehicle, commands::SetSpawn, commands::SetMovement, commands::SetLook, commands::SetBody,
    commands::Allow, commands::SetBreath, commands::Health, commands::SetScale, commands::SetFace,
    commands::SetPlayerVisibility, commands::SetPose, commands::Attach, commands::Detach, commands::SetPart,
    commands::Remove, commands::Door, commands::MoveTo, commands::SetVisible, commands::SetSolid, commands::SetState,
    commands::SetPlayerData, commands::Spawn, commands::Launch, commands::SetTimer, commands::ClearTimer,
    commands::Respawn, commands::Restart, commands::EndRound, commands::Give, commands::Take, commands::PlaceItem,
    commands::StartMatch, commands::EndMatch, commands::SendToLobby>;

// Adding or removing a command breaks this count, which forces a conscious update wherever the
// numbering is relied on.
static_assert(std::variant_size_v<Command> == 46);

// A command with the manifest row of the function that queued it, which a
// refusal names.
struct Queued {
  // This stays null unless the queuing code sets it.
  const api::Function* function = nullptr;
  Command command;
};

}  // namespace vexa_sim::scripting
