#pragma once
// The small memory that animates one drawn character or rigged object: where
// it was, how fast it goes, its stride, wheel and rotor phases and how far it
// leans. Advanced once per drawn frame; every field starts at zero.

#include "vexa_core/math/vec.hpp"

namespace vexa_client::character {

// An angle brought into -pi..pi.
float wrap_angle(float angle);

struct Motion {
  bool initialised = false;  // a previous position is known
  vexa_core::Vec3 previous_position;
  bool has_previous_heading = false;
  float previous_heading = 0.0F;
  float body_yaw = 0.0F;     // smoothed facing of the body
  float walk_phase = 0.0F;   // pi per metre of horizontal travel, 0..2pi
  float speed = 0.0F;        // smoothed horizontal speed, m/s
  float charge_time = 0.0F;  // seconds a remote player has been charging, at most 1
  float pose_weight = 0.0F;  // blend towards an explicit pose, 0..1
  float time = 0.0F;         // seconds of clamped frame time since creation
  float roll_phase = 0.0F;   // wheels: 4 rad per metre
  float spin_phase = 0.0F;   // rotors: (12 + 2 speed) rad/s
  float climb_lean = 0.0F;   // within ±0.6
  float turn_lean = 0.0F;    // within ±0.7

  // `face_heading` turns the body to `heading` rather than to its direction of
  // travel. A frame time outside 0..0.1 s counts as its nearest bound. What a
  // server may send leaves every field finite: a step from or to a position
  // off the float range counts as none, one faster than 1000 km/s as that
  // fast, and a heading that is no number as the previous one.
  void advance(vexa_core::Vec3 position, float dt, float heading, bool face_heading, bool charging,
               bool pose_present);
};

}  // namespace vexa_client::character
