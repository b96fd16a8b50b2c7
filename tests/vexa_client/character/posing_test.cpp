// Posing characters and rigs: joint angles by situation, body tilts, the
// humanoid skeleton, role rotations and held items, checked against values
// worked out by hand from the rules of the animation.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
#include <string>

#include "vexa_client/character/motion.hpp"
#include "vexa_client/character/posing.hpp"
#include "vexa_core/character/look.hpp"
#include "vexa_core/character/rig.hpp"
#include "vexa_core/math/glm_convert.hpp"

namespace vexa_client::character {
namespace {

using vexa_core::Quat;
using vexa_core::Vec3;
using vexa_core::character::CharacterLook;
using vexa_core::character::Rig;
using vexa_core::character::Role;

// Radians for half and quarter turns in the expected rotations.
constexpr float pi = std::numbers::pi_v<float>;
// Tolerance for expected positions.
constexpr float tolerance = 1e-4F;

// Right-handed rotations about the x, y and z axes, used to build expected joint rotations.
glm::quat rx(float a) { return glm::angleAxis(a, glm::vec3(1, 0, 0)); }
glm::quat ry(float a) { return glm::angleAxis(a, glm::vec3(0, 1, 0)); }
glm::quat rz(float a) { return glm::angleAxis(a, glm::vec3(0, 0, 1)); }

// Two rotations agree when they turn every axis alike (q and -q are one rotation).
void expect_rotation(Quat actual, glm::quat expected, const std::string& what) {
  // For unit quaternions, a dot product of magnitude 1 means the same rotation. Taking the
  // absolute value accepts q and -q.
  const float dot = std::abs(glm::dot(vexa_core::to_glm(actual), expected));
  EXPECT_NEAR(dot, 1.0F, 1e-5F) << what;
}

void expect_point(Vec3 actual, glm::vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Returns the first part with the role. On a miss it records a failure and returns the first part,
// so the test can go on.
const PosedPart& part_with(const Posed& posed, Role role) {
  for (const auto& part : posed.parts) {
    if (part.role == role) return part;
  }
  ADD_FAILURE() << "no part of that role";
  return posed.parts.front();
}

// Wraps `pose`, which fills an out-parameter, so that cases can be written as expressions. The
// default look is used when none is given.
Posed posed(const Motion& motion, const PoseInput& input, const CharacterLook& look = {}, Vec3 at = {}) {
  Posed out;
  pose(at, motion, input, look, out);
  return out;
}

TEST(CharacterPose, LimbAnglesFollowTheSituation) {
  struct Case {
    const char* name;
    float speed;
    float walk_phase;
    PoseInput input;
    float arm_l, arm_r, leg_l, leg_r, spread;
  };
  PoseInput standing;
  PoseInput jumping;
  jumping.grounded = false;
  jumping.vertical_speed = 7.0F;
  PoseInput flying = jumping;
  flying.body_kind = 2;
  PoseInput one_hand;
  one_hand.hold = 0;
  PoseInput bow_drawn;
  bow_drawn.hold = 2;
  bow_drawn.charge = 0.5F;
  PoseInput bow_idle;
  bow_idle.hold = 2;
  PoseInput charging_empty;
  charging_empty.charging = true;  // remote: the charge comes from the motion's charge time
  PoseInput explicit_pose;
  explicit_pose.pose = vexa_core::character::JointPose{0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.0F, 0.0F, 0.0F};
  // The five expected numbers run arm_l, arm_r, leg_l, leg_r, spread. A bow at charge 0 holds the
  // right arm at -0.6 and at charge 0.5 at -1.05. Empty-handed charging takes its charge from
  // `charge_time`: -1.45 + 0.8 * 0.25. The explicit pose's first five fields land as arm_l 0.1,
  // arm_r 0.2, spread 0.3, leg_l 0.4, leg_r 0.5.
  const Case cases[] = {
      {"standing", 0.0F, 0.0F, standing, 0, 0, 0, 0, 0},
      {"full stride", 6.0F, pi / 2.0F, standing, -0.55F, 0.55F, 0.75F, -0.75F, 0},
      {"half stride", 3.0F, pi / 2.0F, standing, -0.275F, 0.275F, 0.375F, -0.375F, 0},
      {"rising jump", 0.0F, 0.0F, jumping, 0, 0, 0.5F, 0.5F, 0.9F},
      {"flyer in the air walks", 6.0F, pi / 2.0F, flying, -0.55F, 0.55F, 0.75F, -0.75F, 0},
      {"one hand", 0.0F, 0.0F, one_hand, 0, -0.35F, 0, 0, 0},
      {"bow drawn half", 0.0F, 0.0F, bow_drawn, -1.45F, -1.05F, 0, 0, 0},
      {"bow idle", 0.0F, 0.0F, bow_idle, -1.45F, -0.6F, 0, 0, 0},
      {"charging empty-handed", 0.0F, 0.0F, charging_empty, -1.45F, -1.45F + 0.8F * 0.25F, 0, 0, 0},
      {"explicit pose at full weight", 6.0F, pi / 2.0F, explicit_pose, 0.1F, 0.2F, 0.4F, 0.5F, 0.3F},
  };
  for (const Case& c : cases) {
    Motion motion;
    motion.speed = c.speed;
    motion.walk_phase = c.walk_phase;
    // `charge_time` matters only to the charging case. Full `pose_weight` lets an explicit pose
    // replace the stride entirely.
    motion.charge_time = 0.25F;
    motion.pose_weight = 1.0F;
    const Posed out = posed(motion, c.input);
    // Arms swing about x first, then spread outward about z, with opposite signs on the two sides.
    expect_rotation(part_with(out, Role::ArmL).rotation, rz(-c.spread) * rx(c.arm_l), std::string(c.name) + " arm_l");
    expect_rotation(part_with(out, Role::ArmR).rotation, rz(c.spread) * rx(c.arm_r), std::string(c.name) + " arm_r");
    expect_rotation(part_with(out, Role::LegL).rotation, rx(c.leg_l), std::string(c.name) + " leg_l");
    expect_rotation(part_with(out, Role::LegR).rotation, rx(c.leg_r), std::string(c.name) + " leg_r");
  }
}

TEST(CharacterPose, HeadTurnsTowardsTheLookByAtMostOnePointTwo) {
  Motion motion;
  motion.body_yaw = 0.5F;
  PoseInput input;
  input.look_yaw = 0.5F + 2.0F;
  input.look_pitch = 0.5F;
  const Posed out = posed(motion, input);
  // A look 2 rad past the body yaw turns the head only 1.2 rad. A look pitch of 0.5 tilts it by
  // -0.35 here.
  expect_rotation(part_with(out, Role::Head).rotation, ry(0.5F) * ry(1.2F) * rx(-0.35F), "head");
  input.look_yaw = 0.5F - 0.4F;
  // A 0.4 rad turn is within the limit and is kept as given.
  expect_rotation(part_with(posed(motion, input), Role::Head).rotation, ry(0.5F) * ry(-0.4F) * rx(-0.35F), "small turn");
}

TEST(CharacterPose, SwimmersTiltByDepthAndLookPitch) {
  struct Case {
    const char* name;
    float submersion;
    float pitch;
    float tilt;
  };
  // The torso tilts 0.55 diving and looking up, 1.6 diving and looking down, and 1.25 at the
  // surface.
  for (const Case& c : {Case{"diving looking up", 0.95F, 1.0F, 0.55F}, Case{"diving looking down", 1.0F, -1.0F, 1.6F},
                        Case{"at the surface", 0.5F, 1.0F, 1.25F}}) {
    Motion motion;
    motion.body_yaw = 0.3F;
    PoseInput input;
    input.swimming = true;
    input.submersion = c.submersion;
    input.look_pitch = c.pitch;
    input.look_yaw = 0.3F;
    // The tilt about x comes after the body yaw.
    expect_rotation(part_with(posed(motion, input), Role::Torso).rotation, ry(0.3F) * rx(c.tilt), c.name);
  }
}

TEST(CharacterPose, HumanoidSkeletonStandsOnItsSolesAndSinksTogether) {
  Motion motion;
  const Vec3 at{10.0F, 0.9F, 5.0F};  // 0.9 m above the soles at scale 1
  PoseInput input;
  const Posed standing = posed(motion, input, {}, at);
  // hip = 0.7 - 0.9 = -0.2; the torso's centre half its height above
  expect_point(part_with(standing, Role::Torso).position, {10.0F, 0.9F - 0.2F + 0.35F, 5.0F}, "torso");
  // the legs hang from the hip: their feet touch y = 0
  const PosedPart& leg = part_with(standing, Role::LegR);
  // the legs stand apart by the wider of 0.27 torso widths and 0.55 leg widths
  expect_point(leg.position, {10.0F + 0.27F * 0.6F, 0.9F - 0.2F - 0.35F, 5.0F}, "leg");
  // The leg's centre is half its height above the soles: 0.35 - 0.7 / 2 = 0.
  EXPECT_NEAR(leg.position.y - leg.scale.y / 2.0F, 0.0F, tolerance);
  // the head sits 0.02 above the neck (0.5)
  expect_point(part_with(standing, Role::Head).position, {10.0F, 0.9F + 0.5F + 0.02F + 0.21F, 5.0F}, "head");

  motion.pose_weight = 1.0F;
  // The last joint field lowers the whole figure by 0.5.
  input.pose = vexa_core::character::JointPose{0, 0, 0, 0, 0, 0, 0, 0.5F};
  const Posed sunk = posed(motion, input, {}, at);
  // The face parts drop with the body, just like the limbs.
  for (const Role role : {Role::Torso, Role::Head, Role::ArmL, Role::LegR, Role::EyeL, Role::Mouth}) {
    EXPECT_NEAR(part_with(sunk, role).position.y, part_with(standing, role).position.y - 0.5F, tolerance)
        << vexa_core::character::role_names[static_cast<std::size_t>(role)];
  }
}

TEST(CharacterPose, FacesReshapeEyesAndMouth) {
  CharacterLook look;
  look.face = vexa_core::character::Face::Surprised;
  const Posed neutral = posed({}, {});
  const Posed surprised = posed({}, {}, look);
  // A surprised eye is 1.5 times the base 0.08 tall and sits 0.02 higher.
  EXPECT_NEAR(part_with(surprised, Role::EyeL).scale.y, 0.08F * 1.5F, 1e-6F);
  EXPECT_NEAR(part_with(surprised, Role::EyeL).position.y, part_with(neutral, Role::EyeL).position.y + 0.02F, tolerance);
  // The mouth becomes 0.6 as wide and 3 times as tall.
  EXPECT_NEAR(part_with(surprised, Role::Mouth).scale.x, 0.14F * 0.6F, 1e-6F);
  EXPECT_NEAR(part_with(surprised, Role::Mouth).scale.y, 0.03F * 3.0F, 1e-6F);
  look.face = vexa_core::character::Face::Angry;
  // An angry right eye is rolled by 0.5 rad.
  expect_rotation(part_with(posed({}, {}, look), Role::EyeR).rotation, rz(0.5F), "angry eye");
}

TEST(CharacterPose, MachinePartsTurnWithTheirPhases) {
  Motion motion;
  motion.time = 0.1F;
  motion.roll_phase = 1.3F;
  motion.spin_phase = 0.7F;
  motion.walk_phase = 1.0F;
  // Builds a look from a built-in rig, assuming the name exists.
  const auto rig_look = [](std::string_view name) {
    CharacterLook look;
    look.rig = *Rig::builtin(name);
    return look;
  };
  PoseInput flyer;
  flyer.body_kind = 2;
  // The flap is 0.55 * sin(28 * time). With time 0.1 that is 0.55 * sin(2.8), mirrored between the
  // wings.
  const float flap = 0.55F * std::sin(28.0F * 0.1F);
  const Posed bee = posed(motion, flyer, rig_look("bee"));
  expect_rotation(part_with(bee, Role::WingL).rotation, rz(flap), "bee wing_l");
  expect_rotation(part_with(bee, Role::WingR).rotation, rz(-flap), "bee wing_r");
  // The sting sways by 0.3 * sin(walk phase), with walk phase 1.0.
  expect_rotation(part_with(bee, Role::Tail).rotation, ry(0.3F * std::sin(1.0F)), "bee sting");

  PoseInput grounded_plane;
  grounded_plane.body_kind = 3;
  // A plane with body kind 3 leaves its wings unrotated.
  expect_rotation(part_with(posed(motion, grounded_plane, rig_look("plane")), Role::WingL).rotation, rz(0.0F),
                  "plane wings stay still");
  PoseInput car;
  car.body_kind = 1;
  // The wheel rolls by the roll phase about x after being turned a quarter turn about z.
  expect_rotation(part_with(posed(motion, car, rig_look("car")), Role::Wheel).rotation, rx(1.3F) * rz(pi / 2.0F), "wheel");
  const Posed helicopter = posed(motion, car, rig_look("helicopter"));
  expect_rotation(part_with(helicopter, Role::Rotor).rotation, ry(0.7F), "rotor");
  // The tail rotor turns about z at twice the main rotor's spin phase: 2 * 0.7 = 1.4.
  expect_rotation(part_with(helicopter, Role::Propeller).rotation, rz(1.4F), "tail rotor");
  // A free rig keeps its own pivots: the rotor stands at its pivot plus centre.
  expect_point(part_with(helicopter, Role::Rotor).position, {0.0F, 0.98F, 0.2F}, "rotor place");
}

TEST(CharacterPose, PlanesBankWithTurnAndClimb) {
  Motion motion;
  motion.turn_lean = 0.4F;
  motion.climb_lean = 0.2F;
  PoseInput plane;
  plane.body_kind = 3;
  CharacterLook look;
  look.rig = *Rig::builtin("plane");
  // The plane rolls by the negated turn lean, then pitches by the negated climb lean.
  expect_rotation(part_with(posed(motion, plane, look), Role::Body).rotation, rz(-0.4F) * rx(-0.2F), "body");
}

TEST(CharacterPose, HeldItemsSitWhereTheirHoldPutsThem) {
  const Vec3 at{10.0F, 0.9F, 5.0F};
  // Humanoid at scale 1: hip -0.2, neck 0.5; right arm pivot (0.4, 0.4, 0).
  const auto hand = [](float side, glm::quat arm) {
    // Hand position: the arm pivot at (±0.4, 0.4, 0) plus the arm-rotated hand offset (0, -0.7,
    // 0.1).
    return glm::vec3(side * 0.4F, 0.4F, 0.0F) + arm * glm::vec3(0.0F, -0.7F, 0.1F);
  };
  const glm::vec3 item{0.2F, 0.5F, 0.4F};
  // Held items are scaled to 0.6 of their size. The offsets below are in fractions of these
  // dimensions.
  const glm::vec3 held = item * 0.6F;  // w, h, d
  struct Case {
    const char* name;
    std::uint8_t hold;
    glm::vec3 local;
    glm::quat rotation;
  };
  // One hand hangs the item 0.2 of its height below the right hand. Two hands sit midway between
  // both hands at -1.2, pushed forward by 0.3 of its depth. A bow rises 0.15 of its height above
  // the left hand.
  const Case cases[] = {
      {"one hand", 0, hand(1, rx(-0.35F)) + glm::vec3(0, -0.2F * held.y, 0), rx(-0.35F)},
      {"two hands", 1, (hand(-1, rx(-1.2F)) + hand(1, rx(-1.2F))) * 0.5F + glm::vec3(0, 0, 0.3F * held.z), glm::quat(1, 0, 0, 0)},
      {"bow", 2, hand(-1, rx(-1.45F)) + glm::vec3(0, 0.15F * held.y, 0), glm::quat(1, 0, 0, 0)},
      {"shoulder", 3, glm::vec3(0.4F + 0.05F, 0.4F + 0.1F + 0.5F * held.x, 0.2F * held.y), rx(pi / 2.0F)},
      {"back", 4, glm::vec3(0.0F, 0.15F, -0.18F - 0.5F * held.z), rz(0.3F)},
  };
  for (const Case& c : cases) {
    Motion motion;
    motion.body_yaw = pi / 2.0F;
    PoseInput input;
    input.look_yaw = pi / 2.0F;
    input.hold = c.hold;
    input.item_size = vexa_core::from_glm(item);
    const Posed out = posed(motion, input, {}, at);
    ASSERT_TRUE(out.held.has_value()) << c.name;
    const glm::quat body = ry(pi / 2.0F);
    // The expected world point is the anchor plus the body's yaw applied to the local offset.
    expect_point(out.held->position, vexa_core::to_glm(at) + body * c.local, c.name);
    expect_rotation(out.held->rotation, body * c.rotation, c.name);
  }
}

TEST(CharacterPose, NoHeldPlacementWithoutAHoldOrOnAFreeRig) {
  PoseInput input;
  input.hold = 5;  // none
  // Hold 5 and `nothing_held` both leave nothing placed.
  EXPECT_FALSE(posed({}, input).held.has_value());
  input.hold = nothing_held;
  EXPECT_FALSE(posed({}, input).held.has_value());
  input.hold = 0;
  CharacterLook horse;
  horse.rig = *Rig::builtin("horse");
  // The horse rig gives no placement even for a one-hand hold.
  EXPECT_FALSE(posed({}, input, horse).held.has_value());
  // A back hold mapped to a part that does not exist yields nothing.
  CharacterLook mapped;
  // The sockets map a hold name to a part name, and here that part does not exist.
  mapped.rig.sockets["back"] = "rucksack";
  input.hold = 4;
  EXPECT_FALSE(posed({}, input, mapped).held.has_value());
}

TEST(CharacterPose, AttachmentsFollowTheirSockets) {
  CharacterLook look;
  vexa_core::character::Attachment hat;
  hat.socket = vexa_core::character::Socket::HeadTop;
  hat.size = {0.3F, 0.1F, 0.3F};
  hat.offset = {0.0F, 0.05F, 0.0F};
  look.attachments.push_back(hat);
  look.scale = 2.0F;
  const Posed out = posed({}, {}, look);
  // Attachments come after the rig parts, as plain parts.
  const PosedPart& worn = out.parts.back();
  EXPECT_EQ(worn.role, Role::Plain);
  // Scale 2: neck = (0.7 - 0.9) * 2 + 0.7 * 2 = 1.0; head top 0.02*2 + 0.42*2 above it.
  expect_point(worn.position, {0.0F, 1.0F + 0.04F + 0.84F + 0.1F, 0.0F}, "hat");
  // The attachment size is multiplied by the look scale: 0.3 * 2 = 0.6.
  expect_point(worn.scale, {0.6F, 0.2F, 0.6F}, "hat size");
  // A free rig without a socket map entry drops the attachment.
  CharacterLook car;
  car.rig = *Rig::builtin("car");
  car.attachments.push_back(hat);
  // The car rig has no socket entry, so the part count stays at the rig's own.
  EXPECT_EQ(posed({}, {}, car).parts.size(), car.rig.parts.size());
}

TEST(CharacterPose, SeatLiftRaisesByWhatTheLegsLack) {
  // The default humanoid lifts 0.75: 0.9 - 0.7 + 0.55.
  EXPECT_NEAR(seat_lift(CharacterLook{}), 0.75F, 1e-6F);  // humanoid legs are 0.7
  CharacterLook tall;
  tall.scale = 2.0F;
  for (auto& part : tall.rig.parts) {
    if (part.role == Role::LegR) part.size.y = 1.0F;
  }
  // Worked through for tall legs: (0.9 - 1.0 + 0.55) * 2 = 0.9.
  EXPECT_NEAR(seat_lift(tall), (0.9F - 1.0F + 0.55F) * 2.0F, 1e-6F);
  CharacterLook legless;
  legless.rig = *Rig::builtin("bee");
  legless.scale = 1.0F;
  // A rig without legs gives the same 0.75 as the default humanoid.
  EXPECT_NEAR(seat_lift(legless), 0.75F, 1e-6F);
}

}  // namespace
}  // namespace vexa_client::character
