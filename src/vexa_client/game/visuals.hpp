#pragma once
// The world as a flat list of drawable pieces: plain objects, liquid volumes,
// every part of every posed character and rigged object, and held items. The
// animation memory (one Motion per drawn character and rig) and the scratch of
// a frame live in WorldVisuals, kept by the game view for its whole life.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexa_client/character/motion.hpp"
#include "vexa_client/character/posing.hpp"
#include "vexa_core/body/body_params.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/liquid/liquid_params.hpp"
#include "vexa_core/world/held_item.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/primitive.hpp"
#include "vexa_core/world/transform.hpp"

namespace vexa_sim {
class Simulation;
struct DrawnPrimitive;
}  // namespace vexa_sim

namespace vexa_net {
struct PlayerState;
}

namespace vexa_client::game {

using vexa_core::world::NetId;
using vexa_core::world::PlayerId;

// The part number of a held item; rig parts count 0, 1, 2, ... from the first.
inline constexpr std::uint8_t held_item_part = 0xFF;

// One drawable piece of the world.
struct Visual {
  std::optional<vexa_core::liquid::LiquidLook> liquid;  // present for a liquid volume
  vexa_core::world::Primitive primitive;
  NetId owner;               // the object it belongs to, whole (never masked)
  std::uint8_t part = 0;     // which piece of the owner: rig part number, or held_item_part
  vexa_core::world::Transform transform;  // the scale is the primitive's size

  friend bool operator==(const Visual&, const Visual&) = default;
};

// A key for per-piece maps (previous model matrices and the like). The part
// stands beside the whole id, so objects whose ids differ above bit 24 never
// share a key, as they did when the part was packed into the id's high bits.
constexpr std::uint64_t piece_key(NetId owner, std::uint8_t part) {
  return (std::uint64_t{owner.value} << 8U) | part;
}
constexpr std::uint64_t piece_key(const Visual& visual) { return piece_key(visual.owner, visual.part); }

struct Interpolation;

// What the world visuals read of the game view this frame. Offline, the
// simulation holds everything; online the game view adds its snapshots.
struct VisualsInput {
  const vexa_sim::Simulation& simulation;
  double clock = 0.0;  // the game view's clock, in ticks
  std::optional<PlayerId> own_id;
  std::optional<NetId> own_net_id;
  std::optional<vexa_core::Vec3> own_position;  // the smoothed own position, when known
  float look_yaw = 0.0F;                        // angles of the latest input
  float look_pitch = 0.0F;
  std::optional<float> charge;  // the local charge, min(charge, 1), while charging
  const std::map<PlayerId, vexa_core::character::CharacterLook>* looks = nullptr;  // received from the server

  // Online only: the snapshot pair of the render tick (characters are drawn
  // from it, and not at all without one), the newest player states, the own
  // one among them, and the own character's primitive.
  bool online = false;
  const Interpolation* interpolation = nullptr;
  std::span<const vexa_net::PlayerState> players;
  const vexa_net::PlayerState* own_state = nullptr;
  std::optional<vexa_core::world::Primitive> own_primitive;
};

// A rig as a look (scale 1, neutral face, nothing worn): the running game's
// rig of that name, else the built-in one; none when neither exists.
std::optional<vexa_core::character::CharacterLook> rig_look(const vexa_sim::Simulation& simulation,
                                                            std::string_view name);

// The joint pose of a (pose name, start tick) at `clock` ticks: a built-in
// animated pose, else the game's own pose of that name; none otherwise.
std::optional<vexa_core::character::JointPose> resolve_pose(
    const vexa_sim::Simulation& simulation, double clock,
    std::optional<std::pair<std::string_view, std::uint64_t>> pose);

// The pose to draw a vehicle with: the simulation's, or the snapshots' at the
// render tick when an interpolation holds the vehicle; the vehicle the own
// player drives stands at `own_position` (none → none), turned by the own
// heading, so it follows the prediction at once.
std::optional<vexa_core::world::Transform> vehicle_drawn_pose(const vexa_sim::Simulation& simulation, NetId vehicle,
                                                              std::optional<PlayerId> own_id,
                                                              std::optional<vexa_core::Vec3> own_position,
                                                              const Interpolation* interpolation);

// Where a rider of that seat sits: the seat's offset turned with the drawn
// vehicle, raised by the rider's seat lift; none when the seat is unknown.
std::optional<vexa_core::Vec3> seat_world(const vexa_sim::Simulation& simulation, NetId vehicle, std::uint8_t seat,
                                          const vexa_core::world::Transform& vehicle_pose,
                                          const character::LookView& rider);

class WorldVisuals {
 public:
  WorldVisuals();
  ~WorldVisuals();
  WorldVisuals(WorldVisuals&&) noexcept;
  WorldVisuals& operator=(WorldVisuals&&) noexcept;

  // Fills `out` (cleared first) with the world as the local simulation holds
  // it, animating every drawn character by the time since the previous call
  // (at most 0.1 s; a second call at the same clock animates by nothing).
  void build(const VisualsInput& input, std::vector<Visual>& out);

  // Poses a rigged object and appends its parts.
  void push_rig(std::vector<Visual>& out, NetId owner, const vexa_core::world::Transform& transform,
                const character::LookView& look, vexa_core::body::BodyKind body, vexa_core::Rgb tint, float dt);

  // Poses a player character and appends its parts and held item. `state_yaw`
  // is the body yaw of the player's state, used for vehicles and seats.
  void push_character(std::vector<Visual>& out, PlayerId player, NetId character_id, vexa_core::Vec3 position,
                      const character::PoseInput& input, const vexa_core::world::HeldItem* held, float state_yaw,
                      const character::LookView& look, float dt);

  // The animation memory of a drawn character or rig, or null before its first drawing.
  const character::Motion* character_motion(PlayerId player) const;
  const character::Motion* rig_motion(NetId owner) const;

  // The animation step of a call at `clock`: (clock - previous clock) / 60 s
  // within 0..0.1; the clock is remembered.
  float take_step(double clock);

 private:
  struct Scratch;
  struct CharacterSources;
  void push_snapshot_objects(const VisualsInput& input, const CharacterSources& sources, float dt,
                             std::vector<Visual>& out);

  double previous_clock_ = 0.0;
  std::unordered_map<PlayerId, character::Motion> character_motions_;
  std::unordered_map<NetId, character::Motion> rig_motions_;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace vexa_client::game
