#pragma once
// Inside of PhysicsWorld, shared by its source files: the Bullet objects, the
// body table behind the Body handles, and scratch buffers that per-tick queries
// reuse so that they never allocate once warm.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vexa_core/math/vec_ops.hpp"
#include "vexa_physics/geometry/shape_cast.hpp"
#include "vexa_physics/physics_world.hpp"

namespace vexa_physics {

struct BodySlot {
  std::uint32_t generation = 0;
  std::unique_ptr<btCollisionShape> collision_shape;
  std::unique_ptr<btRigidBody> rigid;  // null while the slot is free
  Shape shape;
  BodyType type = BodyType::Fixed;
  ColliderTag tag;
  CollisionGroups groups;
  bool owner_filter = false;             // set_owner enables the contact-pair filter
  std::optional<btTransform> next_pose;  // kinematic: applied by the next step
};

// Bullet asks this before it makes any broad-phase pair: the groups as tabled,
// and launched objects never touch their owner's character.
struct OwnerFilter final : btOverlapFilterCallback {
  const std::vector<BodySlot>* slots = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// One candidate of a shape query, with the placed shape it was seen at.
struct QueryCandidate {
  std::uint32_t slot = 0;
  geometry::PlacedShape placed;
};

// Bullet's default pools (4096 contact manifolds and 4096 pair algorithms,
// 4.4 MB) are allocated and cleared whenever a world is made. A world touches
// far fewer at once; any beyond the small pools come from the heap.
btDefaultCollisionConstructionInfo collision_construction_info();

struct WorldImpl {
  btDefaultCollisionConfiguration configuration{collision_construction_info()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  OwnerFilter pair_filter;

  std::vector<BodySlot> slots;
  std::vector<std::uint32_t> free_slots;
  std::unordered_map<Body, Body> kinematic_pairs;
  std::vector<std::uint32_t> pending_poses;  // slots with a next kinematic pose
  bool players_collide = false;

  std::vector<SweepCollision> collisions;
  std::vector<QueryCandidate> candidates;

  WorldImpl();
  ~WorldImpl();

  BodySlot* find(Body body);
  const BodySlot* find(Body body) const;
  Body handle_of(std::uint32_t slot) const { return Body{slot, slots[slot].generation}; }

  std::expected<Body, PhysicsError> insert(BodyType type, const Shape& shape, const btTransform& pose,
                                           CollisionGroups groups, ColliderTag tag);
  void erase(std::uint32_t slot);
  // Groups or tag changed: Bullet keeps old pairs, so the proxy is made anew.
  void refresh_pairs(BodySlot& slot);
  void set_next_pose(std::uint32_t slot, const btTransform& pose);

  // Every body whose broad-phase box meets [low, high] and that the sweep filter
  // of `mover` lets through; fills `candidates`.
  void gather(btVector3 low, btVector3 high, std::optional<Body> excluded, const SweepFilter& filter,
              CollisionGroups query_groups);
  geometry::PlacedShape placed(std::uint32_t slot) const;
  // The query groups and predicate of sweeps and ground snaps by `body`.
  CollisionGroups mover_query_groups() const;
  SweepFilter mover_filter(Body body) const;
};

std::unique_ptr<btCollisionShape> make_collision_shape(const Shape& shape);
btVector3 to_bullet(vexa_core::Vec3 v);
vexa_core::Vec3 from_bullet(const btVector3& v);
btQuaternion to_bullet(vexa_core::Quat q);
// Vectors use vexa_core::is_finite (found by argument lookup).
bool is_finite(vexa_core::Quat q);

}  // namespace vexa_physics
