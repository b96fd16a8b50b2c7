#pragma once
// The builder of a frame's world visuals: it reads the local simulation and,
// online, the snapshots, and keeps the animation memory (one Motion per drawn
// character and rig) and a frame's scratch for the game view's whole life.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "vexa_client/character/motion.hpp"
#include "vexa_client/game/visuals.hpp"
#include "vexa_client/game/visuals_budget.hpp"

namespace vexa_net {
struct PlayerState;
}
namespace vexa_sim {
struct DrawnPrimitive;
}

namespace vexa_client::game {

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

  // The characters and objects drawn at most, the nearest to the own position
  // (the origin while it is unknown); the own character is always drawn.
  VisualsBudget budget;
};

// A character a build drew, with the place of its first piece with a finite place.
struct DrawnCharacter {
  NetId character;
  vexa_core::Vec3 position;
  friend bool operator==(const DrawnCharacter&, const DrawnCharacter&) = default;
};

class WorldVisuals {
 public:
  WorldVisuals();
  ~WorldVisuals();
  WorldVisuals(WorldVisuals&&) noexcept;
  WorldVisuals& operator=(WorldVisuals&&) noexcept;

  // Fills `out` (cleared first) with the world as the local simulation holds
  // it, animating every drawn character by the time since the previous call
  // (at most 0.1 s; a second call at the same clock animates by nothing).
  // Within the input's budget only: the rest is left out, and the animation
  // memory of what has long been left out is forgotten.
  void build(const VisualsInput& input, std::vector<Visual>& out);

  // Poses a rigged object and appends its parts.
  void push_rig(std::vector<Visual>& out, NetId owner, const vexa_core::world::Transform& transform,
                const character::LookView& look, vexa_core::body::BodyKind body, vexa_core::Rgb tint, float dt);

  // Poses a player character and appends its parts and held item. `state_yaw`
  // is the body yaw of the player's state, used for vehicles and seats.
  void push_character(std::vector<Visual>& out, PlayerId player, NetId character_id, vexa_core::Vec3 position,
                      const character::PoseInput& input, const vexa_core::world::HeldItem* held, float state_yaw,
                      const character::LookView& look, float dt);

  // The characters the last build drew, by NetId (those sharing one in the
  // order drawn). Name tags stand over them.
  std::span<const DrawnCharacter> drawn_characters() const;

  // The animation memory of a drawn character or rig, or null before its first drawing.
  const character::Motion* character_motion(PlayerId player) const;
  const character::Motion* rig_motion(NetId owner) const;

  // The animation step of a call at `clock`: (clock - previous clock) / 60 s
  // within 0..0.1; the clock is remembered.
  float take_step(double clock);

 private:
  struct Scratch;
  struct CharacterSources;
  struct CharacterFacts;
  void push_player_character(const CharacterSources& sources, const CharacterFacts& facts, float dt,
                             std::vector<Visual>& out);
  void push_snapshot_objects(const VisualsInput& input, const CharacterSources& sources, float dt,
                             std::vector<Visual>& out);
  // Marks what this build draws within the budget, and finds the newest
  // states of the players among it.
  void choose_drawn(const VisualsInput& input);
  void forget_undrawn(const VisualsBudget& budget);

  // The animation memory of one character or rig, and the build that last drew it.
  struct Remembered {
    character::Motion motion;
    std::uint64_t drawn_in = 0;
  };

  double previous_clock_ = 0.0;
  std::uint64_t builds_ = 0;
  std::unordered_map<PlayerId, Remembered> character_motions_;
  std::unordered_map<NetId, Remembered> rig_motions_;
  std::vector<DrawnCharacter> drawn_characters_;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace vexa_client::game
