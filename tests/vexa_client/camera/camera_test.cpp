/*
 * Tests the camera's placement rules. It covers the window-dependent field of view, an
 * over-the-shoulder aim eye and a third-person orbit that both stop short of walls reported by an
 * `AimQuery`, and focus and zoom smoothing. It also covers first-person, top and fixed modes,
 * shake, and keeping results finite for degenerate views. `place_camera` updates the `CameraState`
 * (focus, zoom) and returns the eye, target and field of view. `remember_view` stores that view so
 * `ray_through` can turn a pixel into a world direction.
 */
#include "vexa_client/camera/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace vexa_client::camera {
namespace {

// One degree in radians.
constexpr float degree = 3.14159265F / 180.0F;

// A world with one wall across the ray at a fixed distance, else open for 80 m.
AimQuery wall_at(float distance) {
  // The hit point is always `distance` along the direction from the origin, so for a unit
  // direction it lies that many metres away. The tests use 80 to stand for open space.
  return [distance](glm::vec3 origin, glm::vec3 direction) { return origin + direction * distance; };
}

void expect_near(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4F) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(Camera, FieldOfViewWidensForNarrowWindows) {
  struct Row {
    float width, height, degrees;
  };
  // Wide windows keep 55 degrees and narrower ones widen it, with 500x1600 reaching 95. A zero
  // height gives the same 55 as 16:9.
  for (const Row row : {Row{1600, 900, 55.0F}, Row{900, 900, 62.0F}, Row{900, 1600, 93.8F}, Row{500, 1600, 95.0F},
                        Row{1600, 0, 55.0F}}) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
    // Converted to degrees and allowed 0.1 degree of error.
    EXPECT_NEAR(base_field_of_view(row.width, row.height) / degree, row.degrees, 0.1F);
  }
}

TEST(Camera, AimEyeStopsShortOfAWallBehindTheShoulder) {
  // Yaw 0, pitch 0: the orbit points along +x, so the shoulder lies 0.6 m toward -z.
  const glm::vec3 orbit = orbit_direction(0.0F, 0.0F);
  const OwnBody own{{0.0F, 0.0F, 0.0F}, 0.6F, 1.0F};
  const glm::vec3 shoulder{0.0F, 0.9F, -0.6F};
  // Offsets run from the shoulder along +x. The 80 m wall leaves the full 2.6 m, and the nearer
  // walls give 0.7 and 0.6 m.
  expect_near(aim_eye(own, orbit, wall_at(1.0F)), shoulder + glm::vec3(0.7F, 0, 0));
  expect_near(aim_eye(own, orbit, wall_at(0.5F)), shoulder + glm::vec3(0.6F, 0, 0));
  expect_near(aim_eye(own, orbit, wall_at(80.0F)), shoulder + glm::vec3(2.6F, 0, 0));
  // A twice-sized character has its shoulder twice as far out and up.
  expect_near(aim_eye({{0, 0, 0}, 1.2F, 2.0F}, orbit, wall_at(80.0F)), glm::vec3(2.6F, 1.8F, -1.2F));
}

// The third-person orbit sits 9 m out when unobstructed. Walls at 3 m and 1 m pull the eye in to
// 2.6 m and 0.8 m.
TEST(Camera, ThirdPersonEyeKeepsClearOfWalls) {
  struct Row {
    float wall, expected_distance;
  };
  for (const Row row : {Row{3.0F, 2.6F}, Row{1.0F, 0.8F}, Row{80.0F, 9.0F}}) {
    SCOPED_TRACE(row.wall);
    CameraState state;
    state.focus = {5.0F, 2.0F, 5.0F};
    // A dt of 0 keeps the focus unchanged, so the target must equal it.
    const auto camera = place_camera(state, {}, std::nullopt, 0.0F, 0.0F, {1600, 900}, wall_at(row.wall));
    EXPECT_NEAR(glm::length(camera.eye - state.focus), row.expected_distance, 1e-4F);
    expect_near(camera.target, state.focus);
  }
}

// The focus target is the body position raised by its second field, 0.6. A 10 s frame lets the
// smoothing converge fully.
TEST(Camera, FocusFollowsTheEyeHeightAboveTheOwnBody) {
  CameraState state;
  const OwnBody own{{10.0F, 0.0F, -4.0F}, 0.6F, 1.0F};
  // A long frame pulls the focus all the way.
  place_camera(state, {}, own, 10.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  expect_near(state.focus, {10.0F, 0.6F, -4.0F});
  // Without an own body the focus stays where it was.
  place_camera(state, {}, std::nullopt, 10.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  expect_near(state.focus, {10.0F, 0.6F, -4.0F});
}

TEST(Camera, HalfZoomBlendsHalfwayToTheAimEye) {
  CameraState state;
  state.focus = {0.0F, 0.6F, 0.0F};
  // Half zoom, with dt 0 keeping it at 0.5.
  state.zoom = 0.5F;
  const OwnBody own{{0.0F, 0.0F, 0.0F}, 0.6F, 1.0F};
  ViewInput input;
  input.aim_held = true;
  // dt 0 keeps focus and zoom as they are.
  const auto camera = place_camera(state, input, own, 0.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  const glm::vec3 orbit = orbit_direction(0.0F, 0.0F);
  const glm::vec3 mode_eye = state.focus + 9.0F * orbit;
  // The eye is the even blend of the 9 m orbit eye and the aim eye.
  expect_near(camera.eye, 0.5F * mode_eye + 0.5F * aim_eye(own, orbit, wall_at(80.0F)));
  // At half zoom the field of view is 0.925 of the base value.
  EXPECT_NEAR(camera.fov_y, 0.925F * base_field_of_view(1600, 900), 1e-5F);
}

TEST(Camera, ZoomRisesOnlyWhenAimingOrChargingInTheActionScheme) {
  struct Row {
    const char* name;
    ViewInput input;
    bool zooms;
  };
  ViewInput held;
  held.aim_held = true;
  ViewInput charging;
  charging.charging = true;
  ViewInput cursor = held;
  cursor.cursor_scheme = true;
  ViewInput first_person = held;
  first_person.aim_style = true;
  // Each row places the camera with a 10 s frame, so the zoom settles at its target of 1 or 0.
  for (const Row& row : {Row{"idle", {}, false}, Row{"aim held", held, true}, Row{"charging", charging, true},
                         Row{"cursor scheme", cursor, false}, Row{"first person", first_person, false}}) {
    SCOPED_TRACE(row.name);
    CameraState state;
    place_camera(state, row.input, OwnBody{}, 10.0F, 0.0F, {1600, 900}, wall_at(80.0F));
    EXPECT_NEAR(state.zoom, row.zooms ? 1.0F : 0.0F, 1e-5F);
  }
}

// First person needs both `aim_toggled` and `aim_style`. The eye is the body position raised by
// 1.5, giving y 2 + 1.5 = 3.5.
TEST(Camera, FirstPersonLooksFromTheEyeWithNarrowerView) {
  CameraState state;
  ViewInput input;
  input.aim_toggled = true;
  input.aim_style = true;
  input.yaw = 0.0F;
  const OwnBody own{{1.0F, 2.0F, 3.0F}, 1.5F, 1.0F};
  const auto camera = place_camera(state, input, own, 0.016F, 0.0F, {900, 900}, wall_at(80.0F));
  expect_near(camera.eye, {1.0F, 3.5F, 3.0F});
  // The view runs against the orbit direction, one unit from the eye.
  expect_near(camera.target - camera.eye, -orbit_direction(0.0F, 0.0F));
  // First person narrows the view to 0.7 of the base field of view.
  EXPECT_NEAR(camera.fov_y, 0.7F * base_field_of_view(900, 900), 1e-5F);
}

TEST(Camera, ShakeStartsAtItsAmplitudeAndFades) {
  // The offset is vertical and 0.7 times the first argument: 0.5 gives 0.35 and 0.25 gives 0.175.
  // A first argument of 0 gives nothing.
  expect_near(shake_offset(0.5F, 1.0F, 0.0F), {0.0F, 0.35F, 0.0F});
  expect_near(shake_offset(0.25F, 1.0F, 0.0F), {0.0F, 0.175F, 0.0F});
  expect_near(shake_offset(0.0F, 1.0F, 0.3F), {0.0F, 0.0F, 0.0F});
}

TEST(Camera, TopAndFixedModes) {
  CameraState state;
  state.focus = {0.0F, 1.0F, 0.0F};
  // A top view 20 above the focus at (0, 1, 0) puts the eye at y 21, with 3 along x at yaw 0.
  state.mode.value = CameraMode::Top{20.0F};
  auto camera = place_camera(state, {}, std::nullopt, 0.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  expect_near(camera.eye, {3.0F, 21.0F, 0.0F});
  // A fixed eye stays at its given point while still looking at the focus.
  state.mode.value = CameraMode::Fixed{{4.0F, 5.0F, 6.0F}};
  camera = place_camera(state, {}, std::nullopt, 0.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  expect_near(camera.eye, {4.0F, 5.0F, 6.0F});
  expect_near(camera.target, state.focus);
}

TEST(Camera, DegenerateViewsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    CameraMode mode;
    float yaw, pitch;
  };
  // A pitch of 1.5707964 rad is about 90 degrees, so the top view looks straight down. The last
  // row gives no usable yaw.
  for (const Row& row : {Row{"fixed on the focus", {CameraMode::Fixed{{0, 1, 0}}}, 0.0F, 0.0F},
                         Row{"top view straight down", {CameraMode::Top{10.0F}}, 0.0F, 1.5707964F},
                         Row{"third with no yaw", {CameraMode::Third{9.0F}}, nan, 0.3F}}) {
    SCOPED_TRACE(row.name);
    CameraState state;
    state.mode = row.mode;
    ViewInput input;
    input.yaw = row.yaw;
    input.pitch = row.pitch;
    const auto camera = place_camera(state, input, std::nullopt, 0.016F, 0.0F, {1600, 900}, wall_at(80.0F));
    EXPECT_TRUE(finite(camera.eye));
    EXPECT_TRUE(finite(camera.target));
    // A non-zero gap keeps a view direction defined.
    EXPECT_GT(glm::length(camera.target - camera.eye), 0.0F);
    // `remember_view` must run before `ray_through`, which reads the stored view.
    remember_view(state, camera, {1600, 900});
    EXPECT_TRUE(finite(ray_through(state, 800.0F, 450.0F, camera.eye)));
  }
}

TEST(Camera, RayThroughTheCentreIsTheForwardDirection) {
  CameraState state;
  state.focus = {300.0F, 2.0F, -700.0F};
  ViewInput input;
  input.yaw = 0.7F;
  input.pitch = 0.3F;
  const auto camera = place_camera(state, input, std::nullopt, 0.0F, 0.0F, {1600, 900}, wall_at(80.0F));
  remember_view(state, camera, {1600, 900});
  // Values near the focus (300, 2, -700) snap down to multiples of 256: 256, 0 and -768.
  expect_near(state.render_origin, {256.0F, 0.0F, -768.0F});
  // (800, 450) is the centre pixel of a 1600x900 window.
  expect_near(ray_through(state, 800.0F, 450.0F, camera.eye), glm::normalize(camera.target - camera.eye), 1e-3F);
  // The top edge's middle looks up by half the vertical field of view.
  const glm::vec3 up_ray = ray_through(state, 800.0F, 0.0F, camera.eye);
  // Both rays are unit length, so `acos` of their dot product is the angle between them.
  const float angle = std::acos(glm::dot(up_ray, glm::normalize(camera.target - camera.eye)));
  EXPECT_NEAR(angle, camera.fov_y / 2.0F, 1e-3F);
}

}  // namespace
}  // namespace vexa_client::camera
