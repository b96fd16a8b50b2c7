#pragma once
// The movement body of a player or vehicle. Field order is the wire order.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "vexa_core/math/vec.hpp"

namespace vexa_core::body {

enum class BodyKind : std::uint8_t { Walker = 0, Car, Flyer, Plane, Mount, Boat };
inline constexpr std::array<std::string_view, 6> body_kind_names{"walker", "car", "flyer", "plane", "mount", "boat"};
constexpr const auto& name_table(BodyKind) { return body_kind_names; }

// The collision shape; the physics scales it by the character's scale.
struct Collider {
  // A vertical segment from -half_height to +half_height swept by the radius.
  struct Capsule {
    float half_height = 0.5F;
    float radius = 0.4F;
    friend constexpr bool operator==(const Capsule&, const Capsule&) = default;
  };
  struct Box {
    Vec3 half_extents{0.5F, 0.5F, 0.5F};
    friend constexpr bool operator==(const Box&, const Box&) = default;
  };

  std::variant<Capsule, Box> value;

  static constexpr Collider capsule(float half_height, float radius) { return Collider{Capsule{half_height, radius}}; }
  static constexpr Collider box(Vec3 half_extents) { return Collider{Box{half_extents}}; }

  // Half the vertical extent: half height plus radius, or the box's y.
  float vertical_half_extent() const;

  friend constexpr bool operator==(const Collider&, const Collider&) = default;
};

// The default is the ordinary walker body.
struct BodyParams {
  BodyKind kind = BodyKind::Walker;
  float speed = 6.0F;  // top speed, m/s
  float accel = 0.0F;
  float turn = 0.0F;   // turn rate
  float climb = 0.0F;  // climb rate of flyers and planes; a mount jumps with max(climb, 7)
  Collider collider = Collider::capsule(0.5F, 0.4F);
  float eye_height = 0.6F;  // metres
  bool swims = true;        // set by the kind alone (walker and mount)
  bool hands = true;        // without hands, held items cannot be used

  // Every value finite and within the ranges the movers are built for.
  bool is_sane() const;

  friend constexpr bool operator==(const BodyParams&, const BodyParams&) = default;
};

}  // namespace vexa_core::body
