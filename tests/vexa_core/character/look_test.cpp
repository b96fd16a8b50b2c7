/*
 * Pins CharacterLook's sanity limits, its defaults, lookup of a rig part by name, and how a part's
 * colour follows a team colour. The table test applies one change to a default look per case and
 * compares is_sane with the expected answer; the default look uses the humanoid rig, whose parts
 * the cases index directly.
 */
#include "vexa_core/character/look.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace vexa_core::character {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Builds long part names; "ж" is two bytes in UTF-8, so 32 of them are 64 bytes.
std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A small attachment on the right hand, sized 0.2 so it passes the size limits; a nonzero emissive
// makes it glow.
Attachment attachment(float emissive = 0.0F) {
  Attachment worn;
  worn.socket = Socket::HandR;
  worn.primitive.material.emissive = emissive;
  worn.size = {0.2F, 0.2F, 0.2F};
  return worn;
}

TEST(CharacterLook, SanityBounds) {
  struct Case {
    const char* name;
    std::function<void(CharacterLook&)> change;
    bool sane;
  };
  // From the pairs: 1 to 24 parts, scale 0.5 to 3, part size 0.02 passes and 0.01 fails, pivot 10
  // passes and 10.5 fails, at most 4 attachments, and names may not be empty or invalid UTF-8.
  const Case cases[] = {
      {"default look", [](CharacterLook&) {}, true},
      {"no parts", [](CharacterLook& l) { l.rig.parts.clear(); }, false},
      {"24 parts", [](CharacterLook& l) { l.rig.parts.resize(24, l.rig.parts[0]); }, true},
      {"25 parts", [](CharacterLook& l) { l.rig.parts.resize(25, l.rig.parts[0]); }, false},
      {"scale 0.5", [](CharacterLook& l) { l.scale = 0.5F; }, true},
      {"scale 0.49", [](CharacterLook& l) { l.scale = 0.49F; }, false},
      {"scale 3.01", [](CharacterLook& l) { l.scale = 3.01F; }, false},
      {"NaN scale", [](CharacterLook& l) { l.scale = nan; }, false},
      {"part size 0.02", [](CharacterLook& l) { l.rig.parts[0].size.y = 0.02F; }, true},
      {"part size 0.01", [](CharacterLook& l) { l.rig.parts[0].size.x = 0.01F; }, false},
      {"part size 6.5 on z", [](CharacterLook& l) { l.rig.parts[3].size.z = 6.5F; }, false},
      {"part size NaN", [](CharacterLook& l) { l.rig.parts[0].size.y = nan; }, false},
      {"pivot 10", [](CharacterLook& l) { l.rig.parts[0].pivot.x = -10; }, true},
      {"pivot 10.5", [](CharacterLook& l) { l.rig.parts[0].pivot.y = 10.5F; }, false},
      {"centre 10.5", [](CharacterLook& l) { l.rig.parts[0].center.z = -10.5F; }, false},
      {"infinite centre", [](CharacterLook& l) { l.rig.parts[0].center.x = inf; }, false},
      {"empty name", [](CharacterLook& l) { l.rig.parts[2].name.clear(); }, false},
      {"32 Cyrillic letters", [](CharacterLook& l) { l.rig.parts[0].name = repeat("ж", 32); }, true},
      {"33 Cyrillic letters", [](CharacterLook& l) { l.rig.parts[0].name = repeat("ж", 33); }, false},
      {"33 ASCII letters", [](CharacterLook& l) { l.rig.parts[0].name = repeat("a", 33); }, false},
      {"name that is not UTF-8", [](CharacterLook& l) { l.rig.parts[0].name = repeat("\x80", 3); }, false},
      {"own colour -0.1",
       [](CharacterLook& l) {
         // Colours run from 0 to 50; -0.1 fails but -0.0 passes, since it compares equal to 0.
         l.rig.parts[1].color = Rgb{-0.1F, 0, 0};
       },
       false},
      {"own colour 51",
       [](CharacterLook& l) {
         l.rig.parts[1].color = Rgb{0, 51, 0};
       },
       false},
      {"own colour 50 and negative zero",
       [](CharacterLook& l) {
         l.rig.parts[1].color = Rgb{50, -0.0F, 0};
       },
       true},
      {"shade 1.1", [](CharacterLook& l) { l.rig.parts[0].shade = 1.1F; }, false},
      {"NaN shade", [](CharacterLook& l) { l.rig.parts[0].shade = nan; }, false},
      {"part material out of range but finite", [](CharacterLook& l) { l.rig.parts[0].material.roughness = 7; }, true},
      {"NaN part roughness", [](CharacterLook& l) { l.rig.parts[0].material.roughness = nan; }, false},
      {"infinite part emissive", [](CharacterLook& l) { l.rig.parts[0].material.emissive = inf; }, false},
      {"4 attachments", [](CharacterLook& l) { l.attachments.assign(4, attachment()); }, true},
      {"5 attachments", [](CharacterLook& l) { l.attachments.assign(5, attachment()); }, false},
      {"one glowing attachment",
       [](CharacterLook& l) {
         // At most one attachment may glow.
         l.attachments = {attachment(0.1F), attachment()};
       },
       true},
      {"two glowing attachments",
       [](CharacterLook& l) {
         l.attachments = {attachment(0.1F), attachment(0.1F)};
       },
       false},
      {"attachment size 0.01",
       [](CharacterLook& l) {
         l.attachments = {attachment()};
         l.attachments[0].size.x = 0.01F;
       },
       false},
      {"attachment offset 2.5",
       [](CharacterLook& l) {
         l.attachments = {attachment()};
         l.attachments[0].offset.y = 2.5F;
       },
       false},
      {"attachment colour 51",
       [](CharacterLook& l) {
         l.attachments = {attachment()};
         l.attachments[0].primitive.color.z = 51;
       },
       false},
      {"NaN attachment metallic",
       [](CharacterLook& l) {
         l.attachments = {attachment()};
         l.attachments[0].primitive.material.metallic = nan;
       },
       false},
      {"NaN attachment emissive",
       [](CharacterLook& l) {
         l.attachments = {attachment()};
         l.attachments[0].primitive.material.emissive = nan;
       },
       false},
  };
  // Each case starts from a fresh default look.
  for (const auto& c : cases) {
    CharacterLook look;
    c.change(look);
    EXPECT_EQ(look.is_sane(), c.sane) << c.name;
  }
}

TEST(CharacterLook, DefaultIsHumanoidAndNeutral) {
  const CharacterLook look;
  EXPECT_EQ(look.scale, 1.0F);
  EXPECT_EQ(look.rig, Rig::humanoid());
  EXPECT_EQ(look.face, Face::Neutral);
  EXPECT_TRUE(look.attachments.empty());
}

TEST(CharacterLook, PartByExactNameFirstWins) {
  CharacterLook look;
  // A second part also named "head" is appended with the plain role; lookup still returns the
  // rig's own head, so the first match wins, and names match exactly, so "Head" and "" find
  // nothing.
  look.rig.parts.push_back(RigPart::make("head", Role::Plain, {1, 1, 1}));
  ASSERT_NE(look.part("head"), nullptr);
  EXPECT_EQ(look.part("head")->role, Role::Head);
  EXPECT_EQ(look.part("Head"), nullptr);
  EXPECT_EQ(look.part(""), nullptr);
}

TEST(CharacterLook, ColourOfTeamAndOwnColouredParts) {
  const Rig human = Rig::humanoid();
  const Rgb team{1, 0.5F, 0};
  // The leg takes the team colour scaled by 0.55: (1, 0.5, 0) becomes (0.55, 0.275, 0).
  const Rgb leg = CharacterLook::color_of(*human.by_role(Role::LegL), team);
  EXPECT_FLOAT_EQ(leg.x, 0.55F);
  EXPECT_FLOAT_EQ(leg.y, 0.275F);
  EXPECT_FLOAT_EQ(leg.z, 0.0F);
  // The head keeps its own colour whatever the team colour.
  EXPECT_EQ(CharacterLook::color_of(*human.by_role(Role::Head), team), (Rgb{0.96F, 0.8F, 0.62F}));
}

}  // namespace
}  // namespace vexa_core::character
