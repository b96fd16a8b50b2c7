/*
 * Turns a look's rig, this frame's PoseInput and the character's Motion into drawn boxes in three
 * steps. joint_angles derives head, arm and leg angles from speed, stride phase, swimming,
 * jumping, the hold, the charge and an optional explicit pose, and role_turn maps each part's role
 * to a local rotation plus the face's lift and stretch. pose then places every rig part about its
 * pivot, then attachments on sockets, then the held item. Humanoid rigs take pivots and centres
 * from a Skeleton built from their parts' sizes, while other layouts use the pivots and centres
 * stored in the rig. Every part's local placement is kept in out.locals in rig order so that the
 * socket lookups after the parts loop can read it.
 */
#include "vexa_client/character/posing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <string_view>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_core/math/vec_ops.hpp"
#include "vexa_core/names.hpp"

namespace vexa_client::character {
namespace {

using vexa_core::character::Face;
using vexa_core::character::RigLayout;
using vexa_core::character::RigPart;
using vexa_core::character::Role;
using vexa_core::character::Socket;
using vexa_core::from_glm;
using vexa_core::to_glm;

constexpr float pi = std::numbers::pi_v<float>;

// Matched against the index in PoseInput::hold; nothing_held and any other value fall to the
// default branches.
enum Hold : std::uint8_t { one_hand = 0, two_hands = 1, bow = 2, shoulder = 3, back = 4, no_hold = 5 };
// Matched against PoseInput::body_kind; an unlisted value gets no plane tilt and takes the jump
// pose when not grounded.
enum Body : std::uint8_t { car = 1, flyer = 2, plane = 3 };

glm::quat rx(float a) { return glm::angleAxis(a, glm::vec3(1.0F, 0.0F, 0.0F)); }
glm::quat ry(float a) { return glm::angleAxis(a, glm::vec3(0.0F, 1.0F, 0.0F)); }
glm::quat rz(float a) { return glm::angleAxis(a, glm::vec3(0.0F, 0.0F, 1.0F)); }
const glm::quat identity{1.0F, 0.0F, 0.0F, 0.0F};

// How a facial expression reshapes the eyes and the mouth.
struct FaceShape {
  float eye_height;  // factor on the eyes' y size
  float eye_roll;    // the eyes tilt by ∓ this about z
  float eye_lift;    // metres at scale 1
  float mouth_width;
  float mouth_height;
  float mouth_lift;
};
// Rows are read by the numeric Face value, and pose clamps a value past the end to the last row.
constexpr std::array<FaceShape, 6> face_shapes{{
    {1.0F, 0.0F, 0.0F, 1.0F, 1.0F, 0.0F},          // neutral
    {0.9F, 0.0F, 0.02F, 1.4F, 1.0F, -0.02F},       // happy
    {1.0F, -0.4F, -0.01F, 0.8F, 1.0F, 0.03F},      // sad
    {0.5F, 0.5F, 0.0F, 1.1F, 1.3F, 0.0F},          // angry
    {1.5F, 0.0F, 0.02F, 0.6F, 3.0F, -0.03F},       // surprised
    {0.3F, 0.0F, -0.02F, 0.9F, 1.0F, 0.0F},        // sleepy
}};

// The joint angles of step 1.
struct Joints {
  float head_yaw = 0.0F;
  float head_pitch = 0.0F;
  float arm_l = 0.0F;
  float arm_r = 0.0F;
  float leg_l = 0.0F;
  float leg_r = 0.0F;
  float spread = 0.0F;
  float sink = 0.0F;  // metres
};

// Stride is speed over 6 m/s per unit of scale, so a scale-1 body at 3 m/s swings its limbs at
// half amplitude, and at full amplitude from 6 m/s on. Left and right limbs share sin(walk_phase)
// with opposite signs. Swimming replaces the walk with a time-driven stroke, the hold then
// overrides the arms, and an explicit pose is blended in last.
Joints joint_angles(const Motion& motion, const PoseInput& input, float scale) {
  Joints j;
  const float stride = std::clamp(motion.speed / (6.0F * scale), 0.0F, 1.0F);
  const float swing = std::sin(motion.walk_phase);
  // Wrapping takes the short way round: a look at 3.0 rad with the body at -3.0 rad gives 6.0,
  // wrapped to about -0.28, before the ±1.2 rad limit.
  j.head_yaw = std::clamp(wrap_angle(input.look_yaw - motion.body_yaw), -1.2F, 1.2F);
  j.head_pitch = -0.7F * input.look_pitch;
  if (input.swimming) {
    const float t = motion.time;
    // The arms stroke 0.9 rad about a raised -2.4 rad, half a cycle apart, while the legs kick in
    // opposition at 9 rad/s.
    j.arm_l = 0.9F * std::sin(5.0F * t) - 2.4F;
    j.arm_r = 0.9F * std::sin(5.0F * t + pi) - 2.4F;
    j.leg_l = 0.35F * std::sin(9.0F * t);
    j.leg_r = -0.35F * std::sin(9.0F * t);
    j.spread = 0.25F;
  } else {
    j.arm_l = -0.55F * swing * stride;
    j.arm_r = 0.55F * swing * stride;
    j.leg_l = 0.75F * swing * stride;
    j.leg_r = -0.75F * swing * stride;
    const bool flies = input.body_kind == flyer || input.body_kind == plane;
    if (!flies && !input.grounded) {  // the jump pose
      // Rising at 3.5 m/s gives k 0.5, legs at 0.425 rad and spread 0.75; falling at 7 m/s or
      // faster gives legs at 0.2 and spread 0.3.
      const float k = std::clamp(input.vertical_speed / 7.0F, -1.0F, 1.0F);
      j.leg_l = j.leg_r = 0.35F + 0.15F * k;
      j.arm_l = j.arm_r = 0.0F;
      j.spread = 0.6F + 0.3F * k;
    }
  }

  // A locally known charge both counts as charging and gives the amount; otherwise a remote
  // player's flag uses Motion's charge_time, capped at 1, so the drawing arm reaches -0.65 rad.
  const bool charging = input.charge.has_value() || input.charging;
  const float charge = input.charge.value_or(motion.charge_time);
  switch (input.hold) {
    case one_hand: j.arm_r = -0.35F; break;
    case two_hands: j.arm_l = j.arm_r = -1.2F; j.spread = 0.0F; break;
    case bow:
      j.arm_l = -1.45F;
      j.arm_r = charging ? -1.45F + 0.8F * charge : -0.6F;
      j.spread = 0.0F;
      break;
    case shoulder: j.arm_r = -2.3F; j.spread = 0.0F; break;
    default:  // back, none or nothing held: a charge still raises the arms
      if (charging) {
        j.arm_l = -1.45F;
        j.arm_r = -1.45F + 0.8F * charge;
        j.spread = 0.0F;
      }
  }

  // Below a weight of 0.001 the pose is skipped, leaving sink at zero; sink is scaled by the look
  // and weighted, so a sink of 0.5 at scale 2 and weight 0.5 lowers the hip by 0.5 m.
  if (input.pose && motion.pose_weight > 0.001F) {
    const auto& target = *input.pose;
    const float b = std::min(motion.pose_weight, 1.0F);
    const auto blend = [b](float& value, float goal) { value += (goal - value) * b; };
    blend(j.head_yaw, target.head_yaw);
    blend(j.head_pitch, target.head_pitch);
    blend(j.arm_l, target.arm_l);
    blend(j.arm_r, target.arm_r);
    blend(j.leg_l, target.leg_l);
    blend(j.leg_r, target.leg_r);
    blend(j.spread, target.arm_spread);
    j.sink = target.sink * scale * b;
  }
  return j;
}

glm::quat body_rotation(const Motion& motion, const PoseInput& input) {
  glm::quat tilt = identity;
  if (input.swimming) {
    // Only when diving does the look pitch steer the tilt: a look pitch of 0.5 gives 1.25 - 0.35 =
    // 0.9 rad, always kept within 0.4..1.6.
    const float pitch = input.submersion >= 0.95F ? 1.25F - 0.7F * input.look_pitch : 1.25F;
    tilt = rx(std::clamp(pitch, 0.4F, 1.6F));
  } else if (input.body_kind == plane) {
    tilt = rz(-motion.turn_lean) * rx(-motion.climb_lean);
  }
  // The yaw is the outer factor, so swim and plane tilts act in the body's own frame.
  return ry(motion.body_yaw) * tilt;
}

// The fallback also stands for the size when the rig has no part of that role.
glm::vec3 size_of(const LookView& look, Role role, glm::vec3 fallback) {
  const RigPart* part = look.rig->by_role(role);
  return part == nullptr ? fallback : to_glm(part->size);
}

// The humanoid skeleton: unscaled sizes of the first part of each role, and
// the joints derived from them.
struct Skeleton {
  glm::vec3 torso, head, arm, leg;
  float eye_depth = 0.0F, mouth_depth = 0.0F;
  float hip = 0.0F, neck = 0.0F, s = 1.0F;

  // Legs hang from the hip by their full length, so the soles land at (leg.y - 0.9) s - leg.y s =
  // -0.9 s, which is the ground below the given position; with a 0.7 m leg at scale 1 the hip sits
  // 0.2 m below the origin. Sink lowers hip and neck together.
  Skeleton(const LookView& look, float sink) : s(look.scale) {
    torso = size_of(look, Role::Torso, {0.6F, 0.7F, 0.36F});
    head = size_of(look, Role::Head, glm::vec3(0.42F));
    eye_depth = size_of(look, Role::EyeL, glm::vec3(0.08F)).z;
    mouth_depth = size_of(look, Role::Mouth, glm::vec3(0.04F)).z;
    arm = size_of(look, Role::ArmR, {0.2F, 0.7F, 0.0F});
    leg = size_of(look, Role::LegR, {0.26F, 0.7F, 0.0F});
    hip = (leg.y - 0.9F) * s - sink;
    neck = hip + torso.y * s;
  }

  glm::vec3 torso_pivot() const { return {0.0F, hip + torso.y * s / 2.0F, 0.0F}; }
  glm::vec3 head_pivot() const { return {0.0F, neck, 0.0F}; }
  // side -1 for the left part, +1 for the right one
  glm::vec3 arm_pivot(float side) const { return {side * (torso.x + arm.x) * s / 2.0F, neck - arm.x * s / 2.0F, 0.0F}; }
  // The default 0.6 m torso and 0.26 m legs give max(0.162, 0.143), so each leg sits 0.162 m from
  // the middle.
  glm::vec3 leg_pivot(float side) const {
    return {side * std::max(0.27F * torso.x * s, 0.55F * leg.x * s), hip, 0.0F};
  }
  // A hand is an arm's length down the rotated arm and 0.1 × scale forward, so held items and hand
  // attachments follow the arm's swing.
  glm::vec3 hand_point(float side, glm::quat arm_rotation) const {
    return arm_pivot(side) + arm_rotation * glm::vec3(0.0F, -arm.y * s, 0.1F * s);
  }

  // Pivot and centre of a role the skeleton places; false for other roles.
  bool place(Role role, glm::vec3& pivot, glm::vec3& centre) const {
    // A centre is an offset from the pivot before the part's rotation, so a limb swings about its
    // shoulder or hip. Eyes and mouth take the head pivot so they turn with the head, and they sit
    // on its front face, sunk by a quarter of their own depth.
    switch (role) {
      case Role::Torso: pivot = torso_pivot(); centre = {}; return true;
      case Role::Head: pivot = head_pivot(); centre = {0.0F, 0.02F * s + head.y * s / 2.0F, 0.0F}; return true;
      case Role::EyeL:
      case Role::EyeR: {
        const float side = role == Role::EyeL ? -1.0F : 1.0F;
        pivot = head_pivot();
        centre = {side * 0.24F * head.x * s, 0.64F * head.y * s, head.z * s / 2.0F - eye_depth * s / 4.0F};
        return true;
      }
      case Role::Mouth:
        pivot = head_pivot();
        centre = {0.0F, 0.3F * head.y * s, head.z * s / 2.0F - mouth_depth * s / 4.0F};
        return true;
      case Role::ArmL:
      case Role::ArmR:
        pivot = arm_pivot(role == Role::ArmL ? -1.0F : 1.0F);
        centre = {0.0F, -arm.y * s / 2.0F, 0.0F};
        return true;
      case Role::LegL:
      case Role::LegR:
        pivot = leg_pivot(role == Role::LegL ? -1.0F : 1.0F);
        centre = {0.0F, -leg.y * s / 2.0F, 0.0F};
        return true;
      default: return false;
    }
  }
};

// Local rotation of a part and the face's reshaping of it.
struct RoleTurn {
  glm::quat rotation = identity;
  float lift = 0.0F;              // added to the centre's y, metres
  glm::vec2 stretch{1.0F, 1.0F};  // factors on the x and y size
};

RoleTurn role_turn(Role role, const Joints& j, const Motion& motion, const PoseInput& input, const FaceShape& face,
                   float s) {
  const glm::quat head = ry(j.head_yaw) * rx(j.head_pitch);
  // Wings flap for flyers at all times and for any non-plane body while off the ground, at 28
  // rad/s and 0.55 rad, mirrored between the two wings.
  const bool flapping = input.body_kind == flyer || (input.body_kind != plane && !input.grounded);
  const float flap = flapping ? 0.55F * std::sin(28.0F * motion.time) : 0.0F;
  switch (role) {
    case Role::Head: return {head};
    case Role::EyeL: return {head * rz(-face.eye_roll), face.eye_lift * s, {1.0F, face.eye_height}};
    case Role::EyeR: return {head * rz(face.eye_roll), face.eye_lift * s, {1.0F, face.eye_height}};
    case Role::Mouth: return {head, face.mouth_lift * s, {face.mouth_width, face.mouth_height}};
    case Role::ArmL: return {rz(-j.spread) * rx(j.arm_l)};
    case Role::ArmR: return {rz(j.spread) * rx(j.arm_r)};
    case Role::LegL: return {rx(j.leg_l)};
    case Role::LegR: return {rx(j.leg_r)};
    case Role::Body:
      // The pitch grows with speed up to 8 m/s: 4 m/s gives 0.15 rad.
      return {input.body_kind == flyer ? rx(0.3F * std::clamp(motion.speed / 8.0F, 0.0F, 1.0F)) : identity};
    case Role::WingL: return {rz(flap)};
    case Role::WingR: return {rz(-flap)};
    // The quarter turn about z acts first, then roll_phase turns the wheel about x as the body
    // travels.
    case Role::Wheel: return {rx(motion.roll_phase) * rz(pi / 2.0F)};
    case Role::Rotor: return {ry(motion.spin_phase)};
    case Role::Propeller: return {rz(2.0F * motion.spin_phase)};
    case Role::Tail: return {ry(0.3F * std::sin(motion.walk_phase))};
    default: return {};  // torso, plain
  }
}

// The local placement of the last rig part named `name`, or null.
const Posed::Local* local_named(const LookView& look, const Posed& out, std::string_view name) {
  // Searching from the end lets a later part of the same name win; the index into out.locals
  // matches only because the parts loop pushes one local per rig part in rig order.
  for (std::size_t k = look.rig->parts.size(); k-- > 0;) {
    if (look.rig->parts[k].name == name) return &out.locals[k];
  }
  return nullptr;
}

// The part the look's socket map names for a socket: null when the map names
// none; `mapped` tells whether it names one (that may not exist).
const Posed::Local* mapped_socket(const LookView& look, const Posed& out, std::string_view socket,
                                  bool& mapped) {
  const auto found = look.rig->sockets.find(std::string(socket));
  // A socket that is mapped to a name no part carries is told apart from an unmapped one, so that
  // the caller can drop it instead of using the skeleton.
  mapped = found != look.rig->sockets.end();
  return mapped ? local_named(look, out, found->second) : nullptr;
}

}  // namespace

void pose(vexa_core::Vec3 position, const Motion& motion, const PoseInput& input, const LookView& look,
          Posed& out) {
  // Clearing keeps the vectors' capacity, so the caller's reused Posed holds no parts of the
  // previous character.
  out.parts.clear();
  out.locals.clear();
  out.held.reset();
  const float s = look.scale;
  const Joints j = joint_angles(motion, input, s);
  const glm::quat body = body_rotation(motion, input);
  const glm::vec3 origin = to_glm(position);
  const bool humanoid = look.rig->layout == RigLayout::Humanoid;
  const Skeleton skeleton(look, j.sink);
  const auto face_index = std::min<std::size_t>(static_cast<std::size_t>(look.face), face_shapes.size() - 1);
  const FaceShape& face = face_shapes[face_index];
  // The body's yaw and tilt rotate both the part's orientation and its offset before the world
  // origin is added.
  const auto place_part = [&](const glm::vec3& local, const glm::quat& rotation) {
    return std::pair{from_glm(body * rotation), from_glm(origin + body * local)};
  };

  // The arms' rotations hold hands and items also when the rig lacks an arm.
  const glm::quat arm_turn[2] = {role_turn(Role::ArmL, j, motion, input, face, s).rotation,
                                 role_turn(Role::ArmR, j, motion, input, face, s).rotation};
  for (const RigPart& part : look.rig->parts) {
    glm::vec3 pivot;
    glm::vec3 centre;
    // Parts of non-humanoid rigs, and roles the skeleton does not place, use the rig's stored
    // pivot and centre scaled by the look.
    if (!humanoid || !skeleton.place(part.role, pivot, centre)) {
      pivot = to_glm(part.pivot) * s;
      centre = to_glm(part.center) * s;
    }
    const RoleTurn turn = role_turn(part.role, j, motion, input, face, s);
    // The lift is added before the rotation, so a lifted eye rises along the head's tilted up
    // axis.
    centre.y += turn.lift;
    const glm::vec3 local = pivot + turn.rotation * centre;
    // The local is recorded before the visibility test, so that hidden parts still anchor sockets
    // and the indices stay aligned with the rig.
    out.locals.push_back({from_glm(local), from_glm(turn.rotation)});
    if (!part.visible) continue;
    const auto [rotation, world] = place_part(local, turn.rotation);
    // A part's own colour wins; otherwise its shade is multiplied by the character's colour.
    const vexa_core::Rgb tint = part.color ? *part.color : part.shade * input.color;
    out.parts.push_back(PosedPart{rotation, world,
                                  {part.size.x * s * turn.stretch.x, part.size.y * s * turn.stretch.y, part.size.z * s},
                                  tint, part.material, part.shape, part.role});
  }
  const glm::quat head_turn = ry(j.head_yaw) * rx(j.head_pitch);

  for (const auto& attachment : look.attachments) {
    glm::vec3 anchor;
    glm::quat anchor_turn = identity;
    bool mapped = false;
    // A mapped socket overrides the skeleton's anchor; one mapped to a missing part, or one
    // unmapped on a non-humanoid rig, drops the attachment.
    const Posed::Local* part = mapped_socket(look, out, vexa_core::name_of(attachment.socket), mapped);
    if (mapped) {
      if (part == nullptr) continue;
      anchor = to_glm(part->position);
      anchor_turn = to_glm(part->rotation);
    } else if (!humanoid) {
      continue;
    } else {
      switch (attachment.socket) {
        case Socket::HeadTop:
          // The same 0.02 × scale gap above the neck that place gives the head, plus its full
          // height, turned with the head.
          anchor = skeleton.head_pivot() + head_turn * glm::vec3(0.0F, 0.02F * s + skeleton.head.y * s, 0.0F);
          anchor_turn = head_turn;
          break;
        case Socket::Face:
          anchor = skeleton.head_pivot() + head_turn * glm::vec3(0.0F, skeleton.head.y * s / 2.0F, skeleton.head.z * s / 2.0F);
          anchor_turn = head_turn;
          break;
        // The back anchor is mid-torso on its rear face, with no rotation of its own.
        case Socket::Back: anchor = skeleton.torso_pivot() - glm::vec3(0.0F, 0.0F, skeleton.torso.z * s / 2.0F); break;
        case Socket::HandL:
        case Socket::HandR: {
          const int side = attachment.socket == Socket::HandL ? 0 : 1;
          anchor = skeleton.hand_point(side == 0 ? -1.0F : 1.0F, arm_turn[side]);
          anchor_turn = arm_turn[side];
          break;
        }
      }
    }
    // The offset scales with the look and turns with its anchor, so a worn item follows a nodding
    // head.
    const glm::vec3 local = anchor + anchor_turn * (to_glm(attachment.offset) * s);
    const auto [rotation, world] = place_part(local, anchor_turn);
    out.parts.push_back(PosedPart{rotation, world, attachment.size * s, attachment.primitive.color,
                                  attachment.primitive.material, attachment.primitive.shape, Role::Plain});
  }

  // Only humanoid rigs with a hold style get a held placement; otherwise out.held stays empty.
  if (input.hold == nothing_held || input.hold == no_hold || !humanoid) return;
  // A 1 m tall item is held at 0.6 m, so in one hand at scale 1 it sits 0.12 m below the hand
  // point.
  const glm::vec3 item = to_glm(input.item_size) * 0.6F * s;  // w, h, d of the item as held
  glm::vec3 local;
  glm::quat turn = identity;
  switch (input.hold) {
    case one_hand:
      local = skeleton.hand_point(1.0F, arm_turn[1]) + glm::vec3(0.0F, -0.2F * item.y, 0.0F);
      turn = arm_turn[1];
      break;
    case two_hands:
      // Two hands hold it midway between both hand points, pushed forward by 0.3 of its held depth
      // and left unrotated.
      local = (skeleton.hand_point(-1.0F, arm_turn[0]) + skeleton.hand_point(1.0F, arm_turn[1])) * 0.5F +
              glm::vec3(0.0F, 0.0F, 0.3F * item.z);
      break;
    case bow: local = skeleton.hand_point(-1.0F, arm_turn[0]) + glm::vec3(0.0F, 0.15F * item.y, 0.0F); break;
    case shoulder:
      local = skeleton.arm_pivot(1.0F) + glm::vec3(0.05F * s, 0.5F * skeleton.arm.x * s + 0.5F * item.x, 0.2F * item.y);
      turn = rx(pi / 2.0F);
      break;
    case back: {
      bool mapped = false;
      // As with attachments, a back socket that is mapped to a missing part leaves no held
      // placement.
      const Posed::Local* part = mapped_socket(look, out, vexa_core::name_of(Socket::Back), mapped);
      if (mapped) {
        if (part == nullptr) return;
        local = to_glm(part->position) - glm::vec3(0.0F, 0.0F, 0.5F * item.z);
        turn = to_glm(part->rotation) * rz(0.3F);
      } else {
        local = skeleton.torso_pivot() - glm::vec3(0.0F, 0.0F, 0.5F * skeleton.torso.z * s + 0.5F * item.z);
        turn = rz(0.3F);
      }
      break;
    }
    default: return;
  }
  const auto [rotation, world] = place_part(local, turn);
  out.held = HeldPlacement{rotation, world};
}

float seat_lift(const LookView& look) {
  const RigPart* leg = look.rig->by_role(Role::LegR);
  const float leg_length = leg == nullptr ? 0.7F : leg->size.y;
  // The default 0.7 m leg at scale 1 gives 0.9 - 0.7 + 0.55 = 0.75 m, so longer legs lift less.
  return (0.9F - leg_length + 0.55F) * look.scale;
}

}  // namespace vexa_client::character
