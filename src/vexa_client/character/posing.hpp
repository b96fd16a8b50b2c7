#pragma once
// Procedural posing: a look (rig parts with roles, sockets, face, attachments),
// the character's state of this frame and its Motion become one drawn box per
// visible part and attachment, plus where a held item sits. No animation
// files: walking, swimming, jumping, flying, holding, charging, explicit poses,
// faces, wings, wheels, rotors and tails all come from the tables in posing.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexa_client/character/motion.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/pose.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/world/primitive.hpp"

namespace vexa_client::character {

// `PoseInput::hold` when the character holds nothing.
inline constexpr std::uint8_t nothing_held = 255;

// What a character does this frame, as the world visuals fill it.
struct PoseInput {
  std::optional<float> charge;  // 0..1 of a hold-and-release use, when known locally
  std::optional<vexa_core::character::JointPose> pose;
  std::uint8_t hold = nothing_held;  // HoldStyle index, or nothing_held
  vexa_core::Vec3 item_size;
  vexa_core::Rgb color{1.0F, 1.0F, 1.0F};  // linear
  float vertical_speed = 0.0F;
  float look_yaw = 0.0F;
  float look_pitch = 0.0F;
  float submersion = 0.0F;  // 0..1; 0.95 and more is diving
  bool grounded = true;
  bool charging = false;  // a remote player charging a use
  bool swimming = false;
  bool seated = false;            // read by the caller only
  std::uint8_t body_kind = 0;     // BodyKind index
};

// One drawn box of a posed character.
struct PosedPart {
  vexa_core::Quat rotation;
  vexa_core::Vec3 position;  // world
  vexa_core::Vec3 scale;     // full size of the unit primitive
  vexa_core::Rgb color;
  vexa_core::world::Material material;
  vexa_core::world::Shape shape = vexa_core::world::Shape::Cube;
  vexa_core::character::Role role = vexa_core::character::Role::Plain;
};

// Where the held item sits, in world space.
struct HeldPlacement {
  vexa_core::Quat rotation;
  vexa_core::Vec3 position;
};

// A pose and the scratch it is built in; kept by the caller so that posing
// many characters per frame allocates nothing once warm.
struct Posed {
  std::vector<PosedPart> parts;  // rig parts in rig order, then attachments
  std::optional<HeldPlacement> held;

  struct Local {
    vexa_core::Vec3 position;
    vexa_core::Quat rotation;
  };
  std::vector<Local> locals;  // scratch: every rig part's local placement, in rig order
};

// What posing reads of a look, without copying its rig: a received or stored
// look, or a rig drawn as it is (scale 1, neutral face, nothing worn).
struct LookView {
  float scale = 1.0F;
  const vexa_core::character::Rig* rig = nullptr;
  vexa_core::character::Face face = vexa_core::character::Face::Neutral;
  std::span<const vexa_core::character::Attachment> attachments;

  LookView(const vexa_core::character::CharacterLook& look)  // NOLINT: a look is a view of itself
      : scale(look.scale), rig(&look.rig), face(look.face), attachments(look.attachments) {}
  explicit LookView(const vexa_core::character::Rig& bare) : rig(&bare) {}
};

// Poses `look` standing at `position` (0.9 × scale above the soles) into `out`.
void pose(vexa_core::Vec3 position, const Motion& motion, const PoseInput& input,
          const LookView& look, Posed& out);

// How far a seated character is raised so that its folded legs rest on the seat.
float seat_lift(const LookView& look);

// The pose a seated character takes when it has no explicit one.
inline constexpr vexa_core::character::JointPose seated_pose{-0.6F, -0.6F, 0.0F, -1.5F, -1.5F, 0.0F, 0.0F, 0.55F};

}  // namespace vexa_client::character
