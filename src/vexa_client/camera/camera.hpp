#pragma once
// Placing the game camera each frame: a smoothed focus above the own
// character, an orbit by the input's yaw and pitch that keeps clear of walls,
// a slide toward a shoulder eye while aiming, a first-person eye for games that
// aim that way, the camera modes client scripts choose, and a short shake.
// Pure functions over explicit inputs; the application owns the state.

#include <functional>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "vexa_render/frame/camera.hpp"
#include "vexa_sim/scripting/client_event.hpp"

namespace vexa_client::camera {

using vexa_sim::client_scripts::CameraMode;

// What persists between frames; never reset while the program runs.
struct CameraState {
  CameraMode mode{CameraMode::Third{9.0F}};
  glm::vec3 focus{0.0F, 1.0F, 0.0F};
  float zoom = 0.0F;
  float shake_time = 0.0F;  // seconds left
  float shake_strength = 0.0F;
  glm::vec3 render_origin{0.0F};
  glm::mat4 view_proj{1.0F};
  glm::uvec2 view_size{1, 1};
};

// The input's view of the camera (its yaw and pitch in radians).
struct ViewInput {
  float yaw = 0.0F;
  float pitch = 0.0F;
  bool cursor_scheme = false;
  bool aim_held = false;
  bool aim_toggled = false;
  bool charging = false;
  bool aim_style = false;  // the game aims in first person

  bool aiming() const { return aim_toggled || (aim_held && !cursor_scheme); }
  bool first_person() const { return aiming() && aim_style; }
};

// The own character as the game view reports it.
struct OwnBody {
  glm::vec3 position{0.0F};
  float eye_height = 0.6F;
  float scale = 1.0F;
};

// The nearest hit of a ray within 80 m (the own body excluded), else the
// point 80 m along it.
using AimQuery = std::function<glm::vec3(glm::vec3 origin, glm::vec3 direction)>;

inline constexpr float near_distance = 0.1F;
inline constexpr float far_distance = 2000.0F;

// From the focus toward the third-person camera.
glm::vec3 orbit_direction(float yaw, float pitch);

glm::vec3 shake_offset(float shake_time, float shake_strength, float seconds_since_start);

// 55° for wide windows, widening up to 95° as the window narrows.
float base_field_of_view(float width, float height);

// The eye over the shoulder used while aiming: 0.9 m up and 0.6 m aside,
// pulled in front of any wall behind it.
glm::vec3 aim_eye(const OwnBody& own, glm::vec3 orbit, const AimQuery& aim_point);

// One frame's camera; updates the focus and zoom of `state`.
vexa_render::frame::Camera place_camera(CameraState& state, const ViewInput& input, const std::optional<OwnBody>& own,
                                        float dt, float seconds_since_start, glm::vec2 surface_size,
                                        const AimQuery& aim_point);

// Render origin, view-projection relative to it, and the view size kept for picking.
void remember_view(CameraState& state, const vexa_render::frame::Camera& camera, glm::uvec2 surface_size);

// Unit direction from the eye through a window pixel; zero when degenerate.
glm::vec3 ray_through(const CameraState& state, float x, float y, glm::vec3 eye);

}  // namespace vexa_client::camera
