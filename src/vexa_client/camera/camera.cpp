/*
 * Builds each frame's camera from persistent state. place_camera smooths the focus toward the own
 * character's head and eases a zoom value toward aiming. It then takes an eye from the
 * first-person head, the chosen mode, or a blend toward the shoulder eye, adds shake and keeps the
 * look-at direction defined. remember_view stores a view-projection relative to the render origin,
 * and ray_through inverts it to turn window pixels into world directions.
 */
#include "vexa_client/camera/camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "vexa_core/math/glm_convert.hpp"
#include "vexa_render/frame/temporal.hpp"

namespace vexa_client::camera {
namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised, or zero when the vector has no direction.
glm::vec3 normalise_or_zero(glm::vec3 v) {
  // A zero or infinite vector gives a non-finite quotient, which is caught below.
  const glm::vec3 unit = v / glm::length(v);
  return finite(unit) ? unit : glm::vec3(0.0F);
}

// The horizontal part of a direction as a unit (x, z), zero when vertical.
glm::vec2 horizontal(glm::vec3 direction) {
  const glm::vec2 flat(direction.x, direction.z);
  const glm::vec2 unit = flat / glm::length(flat);
  return std::isfinite(unit.x) && std::isfinite(unit.y) ? unit : glm::vec2(0.0F);
}

glm::vec3 mode_eye(const CameraMode& mode, glm::vec3 focus, glm::vec3 orbit, const AimQuery& aim_point) {
  if (const auto* third = std::get_if<CameraMode::Third>(&mode.value)) {
    const glm::vec3 offset = third->distance * orbit;
    const float length = glm::length(offset);
    const glm::vec3 unit = normalise_or_zero(offset);
    if (unit == glm::vec3(0.0F)) return focus + offset;
    // With a wall at 5 m and a wanted distance of 9 m the eye sits 4.6 m out, but never closer
    // than 0.8 m.
    const float clear = glm::length(aim_point(focus, unit) - focus);
    // A wall between the focus and the wanted eye pulls the eye in front of it.
    return length > clear ? focus + unit * std::max(clear - 0.4F, 0.8F) : focus + offset;
  }
  if (const auto* top = std::get_if<CameraMode::Top>(&mode.value)) {
    const glm::vec2 flat = horizontal(orbit);
    // At height 20 the eye sits 3 m aside from straight above, toward the orbit direction.
    return focus + glm::vec3(0.15F * top->height * flat.x, top->height, 0.15F * top->height * flat.y);
  }
  const auto& fixed = std::get<CameraMode::Fixed>(mode.value);
  return vexa_core::to_glm(fixed.point);
}

// The renderer's look-at needs the eye apart from the target and the view off
// the vertical; a fixed point on the focus or a top view straight down would
// otherwise give it no direction.
void keep_view_defined(vexa_render::frame::Camera& camera) {
  const glm::vec3 forward = normalise_or_zero(camera.target - camera.eye);
  // With no direction or a non-finite eye, the view looks 1 m along -z from the eye, which is
  // reset to the origin if it was not finite.
  if (forward == glm::vec3(0.0F) || !finite(camera.eye)) {
    if (!finite(camera.eye)) camera.eye = glm::vec3(0.0F);
    camera.target = camera.eye + glm::vec3(0.0F, 0.0F, -1.0F);
  } else if (glm::length(glm::vec2(forward.x, forward.z)) < 1e-4F) {
    // A nearly vertical view is tilted by 0.001 along -z, so the look-at keeps a horizontal
    // component.
    camera.target = camera.eye + forward + glm::vec3(0.0F, 0.0F, -1e-3F);
  }
}

}  // namespace

glm::vec3 orbit_direction(float yaw, float pitch) {
  // Unit length for any angles; yaw 0 and pitch 0 give +x, and a positive pitch raises the camera.
  return {std::cos(pitch) * std::cos(yaw), std::sin(pitch), std::cos(pitch) * std::sin(yaw)};
}

glm::vec3 shake_offset(float shake_time, float shake_strength, float t) {
  if (!(shake_time > 0.0F)) return glm::vec3(0.0F);
  // The amplitude shrinks with the time left; each axis has its own frequency, with half the depth
  // on z.
  const float k = 0.7F * shake_strength * shake_time;
  return {k * std::sin(71.0F * t), k * std::cos(53.0F * t), 0.5F * k * std::sin(89.0F * t)};
}

float base_field_of_view(float width, float height) {
  // A square window gives 2·atan(tan 31°) = 62°; 16:9 computes about 37° and is clamped up, while
  // a 1:2 portrait computes about 100° and is clamped down.
  const float aspect = width / std::max(height, 1.0F);
  // 0.6008606 is tan 31°: narrow or portrait windows widen the vertical view.
  return std::clamp(2.0F * std::atan(0.6008606F / std::max(aspect, 0.1F)), 0.9599311F, 1.658063F);
}

glm::vec3 aim_eye(const OwnBody& own, glm::vec3 orbit, const AimQuery& aim_point) {
  const glm::vec2 flat = horizontal(orbit);
  const glm::vec3 shoulder = own.position + own.scale * glm::vec3(0.6F * flat.y, 0.9F, -0.6F * flat.x);
  const float clear = glm::length(aim_point(shoulder, orbit) - shoulder);
  // A hit 1.5 m behind the shoulder puts the eye at 1.2 m; at 2.6 m or more the full 2.6 m is
  // used.
  const float distance = clear < 2.6F ? std::max(clear - 0.3F, 0.6F) : 2.6F;
  return shoulder + distance * orbit;
}

vexa_render::frame::Camera place_camera(CameraState& state, const ViewInput& input, const std::optional<OwnBody>& own,
                                        float dt, float t, glm::vec2 surface_size, const AimQuery& aim_point) {
  const glm::vec3 shake = shake_offset(state.shake_time, state.shake_strength, t);
  const glm::vec3 orbit = orbit_direction(input.yaw, input.pitch);
  const glm::vec3 look = -orbit;

  if (own) {
    // The smoothing does not depend on frame rate: at dt = 1/60 the focus covers about 21 % of the
    // gap each frame.
    const float a = 1.0F - std::exp(-14.0F * dt);
    state.focus = state.focus * (1.0F - a) + (own->position + glm::vec3(0.0F, own->eye_height, 0.0F)) * a;
  }
  const float base_fov = base_field_of_view(surface_size.x, surface_size.y);
  const bool first_person = input.first_person();

  const bool wants_zoom = !input.cursor_scheme && !first_person &&
                          (input.aim_held || input.aim_toggled || input.charging);
  // In first person wants_zoom is false, so zoom eases back toward 0 there.
  state.zoom += ((wants_zoom ? 1.0F : 0.0F) - state.zoom) * (1.0F - std::exp(-12.0F * dt));

  vexa_render::frame::Camera camera;
  camera.near = near_distance;
  camera.far = far_distance;
  if (first_person) {
    camera.eye = (own ? own->position + glm::vec3(0.0F, own->eye_height, 0.0F) : state.focus) + shake;
    camera.target = camera.eye + look;
    camera.fov_y = base_fov * 0.7F;
    keep_view_defined(camera);
    return camera;
  }

  const glm::vec3 focus = state.focus;
  camera.eye = mode_eye(state.mode, focus, orbit, aim_point);
  camera.target = focus;
  camera.fov_y = base_fov;
  if (state.zoom > 0.001F && own) {
    const float a = std::min(1.0F, state.zoom);
    // Smoothstep of the zoom: a zoom of 0.25 gives w = 0.15625, so the blend starts and ends
    // gently.
    const float w = a * a * (3.0F - 2.0F * a);
    camera.eye = camera.eye * (1.0F - w) + aim_eye(*own, orbit, aim_point) * w;
    const glm::vec3 toward_focus = normalise_or_zero(focus - camera.eye);
    camera.target = camera.eye + normalise_or_zero(look * w + toward_focus * (1.0F - w));
    // At full zoom the view narrows to 85 % of the base.
    camera.fov_y = base_fov * (1.0F - w + 0.85F * w);
  }
  camera.eye += shake;
  // Shifting both by the same shake moves the view without turning it.
  camera.target += shake;
  keep_view_defined(camera);
  return camera;
}

void remember_view(CameraState& state, const vexa_render::frame::Camera& camera, glm::uvec2 surface_size) {
  // The matrix is built relative to this origin; ray_through adds it back.
  state.render_origin = vexa_render::frame::render_origin(camera.eye);
  vexa_render::frame::Camera relative = camera;
  relative.eye -= state.render_origin;
  relative.target -= state.render_origin;
  const float aspect = static_cast<float>(surface_size.x) / std::max(static_cast<float>(surface_size.y), 1.0F);
  state.view_proj = relative.proj(aspect) * relative.view();
  state.view_size = surface_size;
}

glm::vec3 ray_through(const CameraState& state, float x, float y, glm::vec3 eye) {
  const float nx = 2.0F * x / std::max(static_cast<float>(state.view_size.x), 1.0F) - 1.0F;
  // Pixel to normalised device coordinates with y flipped: x = 0 maps to -1 and x = width to +1.
  const float ny = 1.0F - 2.0F * y / std::max(static_cast<float>(state.view_size.y), 1.0F);
  // Depth 1 is the near plane: the main view's depth is reversed.
  const glm::vec4 q = glm::inverse(state.view_proj) * glm::vec4(nx, ny, 1.0F, 1.0F);
  const glm::vec3 world = glm::vec3(q) / q.w + state.render_origin;
  // Relies on view_proj and view_size from the last remember_view call.
  return normalise_or_zero(world - eye);
}

}  // namespace vexa_client::camera
