// Points, colour texts and materials.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexa_game/validate/checker.hpp"

namespace vexa_game::validate {
namespace {

TEST(ValueChecks, Colors) {
  struct Case {
    const char* text;
    std::optional<vexa_core::Rgb> expected;  // none: refused
  };
  // A colour needs "#" followed by exactly six hex digits, and the letters may be either case.
  const Case cases[] = {
      {"#000000", vexa_core::Rgb{0, 0, 0}}, {"#ffffff", vexa_core::Rgb{1, 1, 1}}, {"#FFFFFF", vexa_core::Rgb{1, 1, 1}},
      {"#ff880", std::nullopt},             {"ff8800", std::nullopt},             {"#ff88000", std::nullopt},
      {"#gg0000", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    Checker checker;
    // color returns linear channels. A refused text adds one problem at the given path and falls
    // back to 0.5 in every channel.
    const vexa_core::Rgb color = checker.color("c", row.text);
    if (row.expected) {
      EXPECT_TRUE(checker.problems.empty());
      EXPECT_EQ(color, *row.expected);
    } else {
      EXPECT_EQ(checker.problems, (std::vector<Problem>{{"c", "цвет \"" + std::string(row.text) +
                                                                   "\": нужен вид \"#rrggbb\", например \"#ff8800\""}}));
      EXPECT_EQ(color, (vexa_core::Rgb{0.5F, 0.5F, 0.5F}));
    }
  }
  Checker checker;
  const vexa_core::Rgb grey = checker.color("c", "#808080");
  // Channels are decoded from sRGB to linear: 128/255 ≈ 0.502 gives ((0.502 + 0.055) / 1.055)^2.4
  // ≈ 0.2158.
  EXPECT_NEAR(grey.x, 0.2158F, 0.0001F);
  EXPECT_EQ(checker.color("c", "#FF8800"), checker.color("c", "#ff8800"));
  // A dark channel takes the linear part of the curve: 10 / 255 / 12.92.
  EXPECT_FLOAT_EQ(checker.color("c", "#0a0000").x, 10.0F / 255.0F / 12.92F);
}

TEST(ValueChecks, Points) {
  const float inf = std::numeric_limits<float>::infinity();
  Checker checker;
  // Each coordinate may reach ±10000 inclusive. A refused point returns the zero vector.
  EXPECT_EQ(checker.point("p", {0, 10000, -10000}), (vexa_core::Vec3{0, 10000, -10000}));
  EXPECT_TRUE(checker.problems.empty());
  EXPECT_EQ(checker.point("p", {0, 10000.5F, 0}), (vexa_core::Vec3{}));
  EXPECT_EQ(checker.point("q", {std::nanf(""), 0, inf}), (vexa_core::Vec3{}));
  // Problems from one checker accumulate in call order. The message prints every coordinate with
  // at least one decimal, and NaN and inf by name.
  EXPECT_EQ(checker.problems,
            (std::vector<Problem>{
                {"p", "координаты [0.0, 10000.5, 0.0]: нужны три конечных числа в пределах 10 километров"},
                {"q", "координаты [NaN, 0.0, inf]: нужны три конечных числа в пределах 10 километров"}}));
}

TEST(ValueChecks, Materials) {
  using vexa_core::world::Material;
  struct Case {
    const char* name;
    file::MaterialDef def;
    Material expected;
    bool refused;
  };
  // Preset names are case-sensitive; "Metal" is refused and falls back to roughness 0.6 with no
  // metal or glow. Custom values outside 0..1 for roughness and metallic, or 0..50 for emissive,
  // are reported but returned as given.
  const Case cases[] = {
      {"plastic", {std::string("plastic")}, {0.5F, 0, 0, false}, false},
      {"glossy", {std::string("glossy")}, {0.25F, 0, 0, false}, false},
      {"metal", {std::string("metal")}, {0.45F, 1, 0, false}, false},
      {"polished_metal", {std::string("polished_metal")}, {0.18F, 1, 0, false}, false},
      {"ground", {std::string("ground")}, {0.9F, 0, 0, true}, false},
      {"glowing", {std::string("glowing")}, {0.5F, 0, 2.5F, false}, false},
      {"Metal", {std::string("Metal")}, {0.6F, 0, 0, false}, true},
      {"custom within", {file::CustomMaterial{1, 0, 50, true}}, {1, 0, 50, true}, false},
      {"custom rough 1.2 kept", {file::CustomMaterial{1.2F, 0, 0, false}}, {1.2F, 0, 0, false}, true},
      {"custom NaN emissive", {file::CustomMaterial{0.5F, 0, std::nanf(""), false}}, {}, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Checker checker;
    const Material material = checker.material("m", row.def);
    // A NaN never equals itself; that row checks only its problem.
    if (!std::isnan(row.def.custom() ? row.def.custom()->emissive : 0.0F)) {
      EXPECT_EQ(material, row.expected);
    }
    // Each refused row yields exactly one problem. Its message depends on whether a preset name or
    // custom values were given.
    ASSERT_EQ(checker.problems.size(), row.refused ? 1u : 0u);
    if (!row.refused) continue;
    EXPECT_EQ(checker.problems[0].message,
              row.def.preset() ? "материала \"Metal\" нет, доступны plastic, glossy, metal, polished_metal, ground, glowing"
                               : "roughness и metallic должны быть от 0 до 1, emissive от 0 до 50");
  }
}

}  // namespace
}  // namespace vexa_game::validate
