/*
 * Copies each physics body's current pose into the Transform of its entity, for every entity that
 * holds both a Body and a Transform.
 */
#include "vexa_core/world/world.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics {

void PhysicsWorld::write_transforms(vexa_core::world::World& world) const {
  world.entities.each<Body, vexa_core::world::Transform>(
      [&](vexa_core::ecs::Entity, const Body& body, vexa_core::world::Transform& transform) {
        // A body with no pose leaves its transform untouched.
        if (const auto current = pose(body)) {
          transform.translation = current->translation;
          transform.rotation = current->rotation;
        }
      });
}

}  // namespace vexa_physics
