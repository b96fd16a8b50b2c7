/*
 * Tests how the camera option text becomes starting angles. `camera_number` accepts one finite
 * decimal number with optional sign, exponent and surrounding white space. `camera_from_text`
 * splits on commas, skips fields that do not parse and takes the first two numbers as yaw and
 * pitch in degrees, returned in radians. `apply_camera_option` reads `VEXA_CAMERA` into an
 * `input::Input`, leaving the default yaw and pitch unless two angles parse.
 */
#include "vexa_client/camera/camera_option.hpp"

#include <gtest/gtest.h>

#include "vexa_client/support/environment_guard.hpp"

namespace vexa_client {
namespace {

// One degree in radians, for comparing radian results against degree inputs.
constexpr float degree = 0.017453292F;

TEST(CameraOption, NumberForms) {
  // Rejected inputs include non-finite words, values beyond float range such as 1e39, hex, inner
  // spaces, a bare or doubled sign, an exponent with no digits and a trailing unit sign.
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"30", 30.0F},         {"-80", -80.0F},        {"+1", 1.0F},           {" 12.5\t", 12.5F},
      {"1e3", 1000.0F},      {"2.5E-1", 0.25F},      {".5", 0.5F},           {"5.", 5.0F},
      {"\u00A07", 7.0F},  // Unicode white space is trimmed too
      {"", std::nullopt},    {"x", std::nullopt},    {"inf", std::nullopt},  {"-infinity", std::nullopt},
      {"nan", std::nullopt}, {"1e39", std::nullopt}, {"0x10", std::nullopt}, {"3 0", std::nullopt},
      {"1e", std::nullopt},  {"+", std::nullopt},    {"+-1", std::nullopt},  {"--1", std::nullopt},
      {"10°", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    // The comparison is exact, so expected values are ones a float holds exactly, such as 12.5 and
    // 0.25.
    EXPECT_EQ(camera_number(text), expected);
  }
}

TEST(CameraOption, FirstTwoNumbersAreYawAndPitch) {
  struct Case {
    const char* text;
    std::optional<std::pair<float, float>> degrees;
  };
  // Fields that are empty or not numbers (`x`, `nan`) are skipped, numbers after the second are
  // ignored, and a space does not separate fields.
  const Case cases[] = {
      {"x,30,10", std::pair{30.0F, 10.0F}},
      {"90, -80", std::pair{90.0F, -80.0F}},
      {"1,2,3", std::pair{1.0F, 2.0F}},
      {",,45,,nan,20", std::pair{45.0F, 20.0F}},
      {"45", std::nullopt},
      {"45,", std::nullopt},
      {"", std::nullopt},
      {"45 20", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto angles = camera_from_text(c.text);
    ASSERT_EQ(angles.has_value(), c.degrees.has_value());
    if (angles) {
      // The parsed angle is in radians, so the expected degrees are converted before comparing.
      EXPECT_FLOAT_EQ(angles->yaw, c.degrees->first * degree);
      EXPECT_FLOAT_EQ(angles->pitch, c.degrees->second * degree);
    }
  }
}

TEST(CameraOption, AppliedToTheInputWithoutClamping) {
  testing::EnvironmentGuard env;
  // A pitch of -80 degrees is used because it lies beyond the input's lower pitch limit.
  env.set("VEXA_CAMERA", "90,-80");
  input::Input input;
  apply_camera_option(input);
  EXPECT_FLOAT_EQ(input.yaw, 90.0F * degree);
  EXPECT_FLOAT_EQ(input.pitch, -80.0F * degree);
  // The option writes the pitch as given: -80 degrees stays below `pitch_lower_limit`.
  EXPECT_LT(input.pitch, input::pitch_lower_limit);

  // None of these three values yields two angles, so each must leave a fresh input at its
  // defaults.
  for (const auto& value :
       {std::optional<std::string>{}, std::optional<std::string>{"45"}, std::optional<std::string>{"\xFF,10,20"}}) {
    env.set("VEXA_CAMERA", value);
    input::Input defaults;
    apply_camera_option(defaults);
    EXPECT_EQ(defaults.yaw, input::default_yaw);
    EXPECT_EQ(defaults.pitch, input::default_pitch);
  }
}

}  // namespace
}  // namespace vexa_client
