// The solid ray cast: Bullet's broad phase finds the candidates, our exact ray
// tests measure them (a ray starting inside a box hits it at once).

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexa_physics/world_impl.hpp"

namespace vexa_physics {
namespace {

// Farthest the broad phase is searched along an unbounded ray, metres.
constexpr float longest_ray = 100000.0F;

struct RayCollector final : btBroadphaseRayCallback {
  const WorldImpl* impl = nullptr;
  std::optional<Body> excluded;
  glm::dvec3 origin{0.0};
  glm::dvec3 direction{0.0};
  double nearest = std::numeric_limits<double>::infinity();

  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto index = static_cast<std::uint32_t>(object->getUserIndex());
    if (excluded && impl->handle_of(index) == *excluded) return true;
    if (const auto t = geometry::ray_shape(origin, direction, impl->placed(index))) nearest = std::min(nearest, *t);
    return true;
  }
};

}  // namespace

std::optional<vexa_core::Vec3> PhysicsWorld::raycast(vexa_core::Vec3 origin, vexa_core::Vec3 direction,
                                                     float max_distance, std::optional<Body> excluded) const {
  if (!is_finite(origin) || !is_finite(direction) || std::isnan(max_distance) || !(max_distance > 0.0F)) {
    return std::nullopt;
  }
  RayCollector collector;
  collector.impl = impl_.get();
  collector.excluded = excluded;
  collector.origin = {origin.x, origin.y, origin.z};
  collector.direction = {direction.x, direction.y, direction.z};

  const btVector3 from = to_bullet(origin);
  const btVector3 step = to_bullet(direction);
  const float length = step.length();
  if (length == 0.0F) {
    // A still ray hits only what it starts in.
    impl_->broadphase.aabbTest(from, from, collector);
  } else {
    const float reach = std::min(max_distance * length, longest_ray);
    const btVector3 unit = step / length;
    const btVector3 to = from + unit * reach;
    for (int axis = 0; axis < 3; ++axis) {
      collector.m_rayDirectionInverse[axis] = unit[axis] == 0.0F ? btScalar(BT_LARGE_FLOAT) : 1.0F / unit[axis];
      collector.m_signs[axis] = collector.m_rayDirectionInverse[axis] < 0.0F ? 1U : 0U;
    }
    collector.m_lambda_max = reach;
    impl_->broadphase.rayTest(from, to, collector);
  }
  if (!(collector.nearest < double{max_distance})) return std::nullopt;
  const auto t = static_cast<float>(collector.nearest);
  return vexa_core::Vec3{origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
}

}  // namespace vexa_physics
