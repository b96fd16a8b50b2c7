/*
 * Reads VEXA_CAMERA into the input's starting yaw and pitch. camera_number parses one
 * comma-separated part strictly, camera_from_text takes the first two parts that read and converts
 * degrees to radians, and apply_camera_option sets both angles or neither.
 */
#include "vexa_client/camera/camera_option.hpp"

#include <charconv>
#include <cmath>

#include "vexa_client/settings/environment.hpp"
#include "vexa_core/text/white_space.hpp"

namespace vexa_client {
namespace {

constexpr float radians_per_degree = 0.017453292F;

}  // namespace

std::optional<float> camera_number(std::string_view part) {
  part = vexa_core::text::trim_white_space(part);
  // A plus sign is a plain number form; from_chars only knows the minus.
  if (part.starts_with('+')) {
    part.remove_prefix(1);
    // Without this check, "+-5" would read as -5 once the plus is gone.
    if (part.starts_with('-') || part.starts_with('+')) return std::nullopt;
  }
  if (part.empty()) return std::nullopt;
  float value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be consumed, so "30deg" fails; an out-of-range value sets an error and
  // fails too.
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  // An infinite or undefined angle would poison the camera for the whole session.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<CameraAngles> camera_from_text(std::string_view text) {
  float numbers[2] = {};
  int found = 0;
  while (found < 2) {
    const auto comma = text.find(',');
    // Unreadable parts are skipped, so "x,30,10" gives 30 and 10, and parts after the second
    // number are ignored.
    if (auto number = camera_number(text.substr(0, comma))) numbers[found++] = *number;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (found < 2) return std::nullopt;
  return CameraAngles{numbers[0] * radians_per_degree, numbers[1] * radians_per_degree};
}

void apply_camera_option(input::Input& input) {
  const auto text = environment::text_value("VEXA_CAMERA");
  if (!text) return;
  if (const auto angles = camera_from_text(*text)) {
    input.yaw = angles->yaw;
    input.pitch = angles->pitch;
  }
}

}  // namespace vexa_client
