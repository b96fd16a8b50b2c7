/*
 * Checks the built-in rigs that Rig::builtin returns: for each rig its layout, part count, first
 * part, socket map and how many parts fall back to the team colour, plus exact values of single
 * parts. Each socket is checked against the Socket names and resolved through CharacterLook::part,
 * so every socket must name a part of its own rig. Each built-in rig must also pass
 * CharacterLook::is_sane. Further tests cover by_role returning the first matching part in list
 * order, and the defaults that RigPart::make fills in.
 */
#include "vexa_core/character/rig.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vexa_core/character/look.hpp"
#include "vexa_core/names.hpp"

namespace vexa_core::character {
namespace {

TEST(BuiltinRigs, FactsOfEachRig) {
  struct Case {
    const char* name;
    RigLayout layout;
    std::size_t parts;
    std::size_t team_colored;  // parts without an own colour
    const char* first_part;
    std::map<std::string, std::string> sockets;
  };
  // Counts and socket maps are fixed facts of each rig. The humanoid's socket map is empty, and
  // the boat uses "hull" both as its first part and as its back socket's part, where the other
  // rigs use "body".
  const Case cases[] = {
      {"humanoid", RigLayout::Humanoid, 9, 5, "torso", {}},
      {"bee", RigLayout::Free, 8, 0, "body", {{"back", "body"}, {"face", "head"}}},
      {"horse", RigLayout::Free, 10, 0, "body", {{"back", "body"}}},
      {"car", RigLayout::Free, 6, 2, "body", {{"back", "body"}}},
      {"helicopter", RigLayout::Free, 7, 2, "body", {{"back", "body"}}},
      {"plane", RigLayout::Free, 6, 5, "body", {{"back", "body"}}},
      {"boat", RigLayout::Free, 8, 6, "hull", {{"back", "hull"}}},
  };
  for (const auto& c : cases) {
    const auto rig = Rig::builtin(c.name);
    ASSERT_TRUE(rig.has_value()) << c.name;
    EXPECT_EQ(rig->layout, c.layout) << c.name;
    ASSERT_EQ(rig->parts.size(), c.parts) << c.name;
    EXPECT_EQ(rig->parts.front().name, c.first_part) << c.name;
    EXPECT_EQ(rig->sockets, c.sockets) << c.name;
    // A part with no colour of its own counts as team-coloured. Every part must also hold
    // Material{} and start visible.
    std::size_t team_colored = 0;
    for (const RigPart& part : rig->parts) {
      team_colored += part.color ? 0 : 1;
      EXPECT_EQ(part.material, world::Material{}) << c.name << "/" << part.name;
      EXPECT_TRUE(part.visible) << c.name << "/" << part.name;
    }
    // Every socket is a known socket carried by a part of the rig.
    for (const auto& [socket, part] : rig->sockets) {
      EXPECT_TRUE(from_name<Socket>(socket).has_value()) << c.name;
      // A look is built around the rig only so that look.part can resolve a part name; a null
      // result means the socket names a part the rig lacks.
      const CharacterLook look{1.0F, *rig, Face::Neutral, {}};
      EXPECT_NE(look.part(part), nullptr) << c.name << " socket " << socket;
    }
    EXPECT_EQ(team_colored, c.team_colored) << c.name;
    // The built-in rigs must themselves pass the look bounds.
    EXPECT_TRUE((CharacterLook{1.0F, *rig, Face::Neutral, {}}.is_sane())) << c.name;
  }
  // The table must cover every built-in rig. If builtin_rig_names held more entries than the
  // cases, some rig would go unchecked.
  EXPECT_EQ(builtin_rig_names().size(), std::size(cases));
}

TEST(BuiltinRigs, NamesAreExact) {
  // A leading or trailing blank, a capital letter, empty text and an unknown name all miss, so
  // look-ups are exact.
  for (const char* name : {"Humanoid", " car", "car ", "", "ship"}) {
    EXPECT_FALSE(Rig::builtin(name).has_value()) << '"' << name << '"';
  }
  // The "humanoid" entry must equal Rig::humanoid() exactly.
  EXPECT_EQ(Rig::builtin("humanoid"), Rig::humanoid());
}

// These values are pinned by part index, so reordering the parts of a built-in rig breaks these
// checks as well as the first-part check.
TEST(BuiltinRigs, SpotValues) {
  const Rig horse = *Rig::builtin("horse");
  const Rig plane = *Rig::builtin("plane");
  const Rig human = Rig::humanoid();
  const Rig boat = *Rig::builtin("boat");
  EXPECT_EQ(human.parts[6].name, "leg_l");
  EXPECT_FLOAT_EQ(human.parts[6].shade, 0.55F);
  EXPECT_EQ(human.parts[1].color, (Rgb{0.96F, 0.8F, 0.62F}));
  EXPECT_EQ(plane.parts[2].center, (Vec3{1.3F, 0, 0}));
  EXPECT_EQ(plane.parts[2].pivot, (Vec3{0.4F, 0, 0.2F}));
  EXPECT_EQ(horse.parts[9].center, (Vec3{0, -0.25F, 0}));
  EXPECT_EQ(boat.parts[7].pivot, (Vec3{0, -0.35F, -1.62F}));
  EXPECT_EQ(Rig::builtin("car")->parts[2].shape, world::Shape::Cylinder);
  EXPECT_EQ(Rig::builtin("bee")->parts[0].shape, world::Shape::Sphere);
}

// by_role returns the first part in list order that has the role, or null when no part has it. For
// the horse, LegL gives leg_fl, and WingL and Torso give null.
TEST(Rig, ByRoleGivesTheFirstInListOrder) {
  const Rig horse = *Rig::builtin("horse");
  struct Case {
    Role role;
    const char* expected;  // nullptr: no part
  };
  const Case cases[] = {
      {Role::LegL, "leg_fl"}, {Role::LegR, "leg_fr"}, {Role::Tail, "tail"},
      {Role::WingL, nullptr}, {Role::Torso, nullptr},
  };
  for (const auto& c : cases) {
    const RigPart* part = horse.by_role(c.role);
    if (c.expected == nullptr) {
      EXPECT_EQ(part, nullptr) << name_of(c.role);
    } else {
      ASSERT_NE(part, nullptr) << name_of(c.role);
      EXPECT_EQ(part->name, c.expected);
    }
  }
}

// RigPart::make gives a cube with no colour of its own, shade 1, material {0.5, 0, 0, false}, zero
// pivot and centre, and visible set. Without its own colour, color_of returns the team colour it
// is given unchanged.
TEST(RigPart, MakeDrawsInTheTeamColour) {
  const RigPart part = RigPart::make("hat", Role::Plain, {0.3F, 0.2F, 0.3F});
  EXPECT_EQ(part.shape, world::Shape::Cube);
  EXPECT_FALSE(part.color.has_value());
  EXPECT_EQ(part.shade, 1.0F);
  EXPECT_EQ(part.material, (world::Material{0.5F, 0.0F, 0.0F, false}));
  EXPECT_EQ(part.pivot, Vec3{});
  EXPECT_EQ(part.center, Vec3{});
  EXPECT_TRUE(part.visible);
  EXPECT_EQ(CharacterLook::color_of(part, {0.2F, 0.4F, 0.6F}), (Rgb{0.2F, 0.4F, 0.6F}));
}

}  // namespace
}  // namespace vexa_core::character
