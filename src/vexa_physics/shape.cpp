/*
 * Builds a body's collider Shape from its parameters, multiplying every length by the given scale.
 */
#include "vexa_physics/shape.hpp"

#include <variant>

namespace vexa_physics::bodies {

Shape shape_of(const vexa_core::body::BodyParams& params, float scale) {
  using vexa_core::body::Collider;
  if (const auto* box = std::get_if<Collider::Box>(&params.collider.value)) {
    return Shape::box({box->half_extents.x * scale, box->half_extents.y * scale, box->half_extents.z * scale});
  }
  // Any collider that is not a box is read here as a capsule.
  const auto& capsule = std::get<Collider::Capsule>(params.collider.value);
  return Shape::capsule(capsule.half_height * scale, capsule.radius * scale);
}

}  // namespace vexa_physics::bodies
