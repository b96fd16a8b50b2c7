#pragma once
// VEXA_CAMERA: the initial camera yaw and pitch, in degrees, as "yaw,pitch".

#include <optional>
#include <string_view>

#include "vexa_client/input/input.hpp"

namespace vexa_client {

struct CameraAngles {
  float yaw = 0;    // radians
  float pitch = 0;  // radians
};

// One comma-separated part as a number: trimmed, then a finite decimal number
// with an optional sign and exponent ("30", "+1", "-80", ".5", "1e3"). "inf",
// "nan", hexadecimal forms, inner blanks and values beyond 32-bit range do not read.
std::optional<float> camera_number(std::string_view part);

// The first two parts that read, converted to radians; none with fewer than two.
std::optional<CameraAngles> camera_from_text(std::string_view text);

// Sets the input's yaw and pitch from VEXA_CAMERA when it holds two numbers.
// No clamping: the pitch limits apply from the next pitch change on.
void apply_camera_option(input::Input& input);

}  // namespace vexa_client
