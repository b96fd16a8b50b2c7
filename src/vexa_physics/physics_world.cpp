// PhysicsWorld: construction, the body table, roles, tags and kinematic poses.

#include "vexa_physics/physics_world.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "vexa_physics/world_impl.hpp"

namespace vexa_physics {
namespace {

// Bit-casting keeps the 32-bit group pattern unchanged, so a group in the top bit becomes a
// negative int instead of an overflowing value conversion into Bullet's int filter fields.
int to_bullet_mask(std::uint32_t bits) { return std::bit_cast<int>(bits); }

// Box margins: Bullet shrinks a box's core by its margin, so a margin larger
// than half the thinnest side would swallow a thin box.
constexpr float default_margin = 0.04F;

// Gives the mass of a dynamic body at density 1. A box is its full volume, 8·hx·hy·hz, so half
// extents 0.5 each give 1. A capsule is a cylinder of height 2h plus one sphere of radius r. The
// character capsule (h 0.5, r 0.4) gives π·0.16·(1 + 0.533) ≈ 0.77.
float shape_volume(const Shape& shape) {
  if (shape.kind == ShapeKind::Box) {
    return 8.0F * shape.half_extents.x * shape.half_extents.y * shape.half_extents.z;
  }
  const float r = shape.radius;
  return std::numbers::pi_v<float> * r * r * (2.0F * shape.half_height + 4.0F / 3.0F * r);
}

// A box needs three finite positive half extents. A capsule may have zero half height, which makes
// it a sphere, but its radius must be positive.
bool shape_is_valid(const Shape& shape) {
  if (shape.kind == ShapeKind::Box) {
    return is_finite(shape.half_extents) && shape.half_extents.x > 0.0F && shape.half_extents.y > 0.0F &&
           shape.half_extents.z > 0.0F;
  }
  return std::isfinite(shape.half_height) && std::isfinite(shape.radius) && shape.half_height >= 0.0F &&
         shape.radius > 0.0F;
}

// Smallest half extent a box keeps: a box of zero size would have no inside.
constexpr float min_half_extent = 0.0005F;

}  // namespace

// An enumerator this switch does not list falls through to the generic text.
std::string_view describe(PhysicsError error) {
  switch (error) {
    case PhysicsError::NonFinitePose:
      return "non-finite pose";
    case PhysicsError::NonFiniteSize:
      return "non-finite size";
  }
  return "physics error";
}

bool is_finite(vexa_core::Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
btVector3 to_bullet(vexa_core::Vec3 v) { return {v.x, v.y, v.z}; }
vexa_core::Vec3 from_bullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bullet(vexa_core::Quat q) {
  // A zero quaternion cannot be normalised; it stands for no rotation.
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // The negated comparison also sends a NaN length to the identity, since any comparison with NaN
  // is false.
  if (!(length > 1e-6F)) return btQuaternion::getIdentity();
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Bullet's capsule takes the full length of its cylinder part, hence twice the half height; it
// lies along Y. Every kind other than Capsule is built as a box.
std::unique_ptr<btCollisionShape> make_collision_shape(const Shape& shape) {
  if (shape.kind == ShapeKind::Capsule) {
    return std::make_unique<btCapsuleShape>(shape.radius, 2.0F * shape.half_height);
  }
  auto box = std::make_unique<btBoxShape>(to_bullet(shape.half_extents));
  const float thinnest = std::min({shape.half_extents.x, shape.half_extents.y, shape.half_extents.z});
  // Worked case: a thinnest half extent of 0.01 gives a margin of 0.005. Any half extent of 0.08
  // or more keeps the default 0.04.
  box->setMargin(std::min(default_margin, 0.5F * thinnest));
  return box;
}

// Only a character ignores anything. It ignores colliders whose tag equals exactly its own id with
// the owned kind, which is the tag set_owner gives.
SweepFilter sweep_ignores(ColliderTag tag, bool is_vehicle) {
  SweepFilter filter;
  // No collider carries every kind bit, so this ignores nothing.
  filter.ignored = ColliderTag{~std::uint64_t{0}, ~std::uint64_t{0}};
  if (tag.has(TAG_CHARACTER)) filter.ignored = ColliderTag{tag.id, TAG_OWNED};
  filter.is_vehicle = is_vehicle;
  return filter;
}

// A vehicle sweep skips a character unless that character also carries the vehicle bit. Every
// other candidate counts unless its tag matches the ignored one exactly.
bool SweepFilter::accepts(ColliderTag candidate) const {
  if (candidate == ignored) return false;
  if (is_vehicle && candidate.has(TAG_CHARACTER)) return candidate.has(TAG_VEHICLE);
  return true;
}

// The first check repeats Bullet's own two-way group and mask test, because installing this
// callback replaces that default. The owner test runs only when at least one slot has owner_filter
// set. Example: player 7's character and a box owned by player 7 never form a pair.
bool OwnerFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
      (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) {
    return false;
  }
  const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  // Contacts only ever arise where a dynamic body takes part; other pairs
  // (characters over landscape boxes) would cost every step for nothing.
  if (object0->isStaticOrKinematicObject() && object1->isStaticOrKinematicObject()) return false;
  // The user index is the slot index stored by insert, so these lookups reach the tags of the two
  // bodies.
  const BodySlot& slot0 = (*slots)[static_cast<std::size_t>(object0->getUserIndex())];
  const BodySlot& slot1 = (*slots)[static_cast<std::size_t>(object1->getUserIndex())];
  if (!slot0.owner_filter && !slot1.owner_filter) return true;
  const auto owner_of = [](const ColliderTag& character, const ColliderTag& owned) {
    return character.has(TAG_CHARACTER) && owned.has(TAG_OWNED) && character.id == owned.id;
  };
  return !owner_of(slot0.tag, slot1.tag) && !owner_of(slot1.tag, slot0.tag);
}

// Starts Bullet's persistent-manifold and collision-algorithm pools at 64 entries each.
btDefaultCollisionConstructionInfo collision_construction_info() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 64;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
  return info;
}

WorldImpl::WorldImpl() {
  world.setGravity(to_bullet(PhysicsWorld::gravity));
  // Sleeping and still bodies keep their boxes; moved fixed bodies are updated
  // one by one. Saves walking thousands of landscape boxes every tick.
  world.setForceUpdateAllAabbs(false);
  // The filter reads slot tags, so it needs the table pointer before the first body is added.
  pair_filter.slots = &slots;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
}

// Removes each live body from the Bullet world, so the world holds no pointer to a body that the
// slot's unique_ptr frees.
WorldImpl::~WorldImpl() {
  for (BodySlot& slot : slots) {
    if (slot.rigid) world.removeRigidBody(slot.rigid.get());
  }
}

// A handle is live only if its index is in range, the slot holds a body, and its generation
// matches. A handle kept after erase fails the generation test even once the slot is reused.
BodySlot* WorldImpl::find(Body body) {
  if (body.index >= slots.size()) return nullptr;
  BodySlot& slot = slots[body.index];
  return slot.rigid && slot.generation == body.generation ? &slot : nullptr;
}

// The const overload reuses the mutable lookup, which changes nothing.
const BodySlot* WorldImpl::find(Body body) const { return const_cast<WorldImpl*>(this)->find(body); }

// Freed indices are reused last-in first-out. A reused slot keeps the generation that erase
// advanced.
std::expected<Body, PhysicsError> WorldImpl::insert(BodyType type, const Shape& shape, const btTransform& pose,
                                                    CollisionGroups groups, ColliderTag tag) {
  std::uint32_t index = 0;
  if (free_slots.empty()) {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  } else {
    index = free_slots.back();
    free_slots.pop_back();
  }
  // The reference is taken only after emplace_back, because growing the vector would leave an
  // earlier reference dangling.
  BodySlot& slot = slots[index];
  slot.collision_shape = make_collision_shape(shape);
  slot.shape = shape;
  slot.type = type;
  slot.tag = tag;
  slot.groups = groups;
  slot.owner_filter = false;
  slot.next_pose.reset();

  // Fixed and kinematic bodies get mass 0, which Bullet treats as immovable. A dynamic 2×1×1 box
  // weighs 2.
  const float mass = type == BodyType::Dynamic ? shape_volume(shape) : 0.0F;  // density 1
  btVector3 inertia(0, 0, 0);
  if (mass > 0.0F) slot.collision_shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, slot.collision_shape.get(), inertia);
  info.m_startWorldTransform = pose;
  info.m_friction = 0.5F;
  info.m_restitution = 0.0F;
  slot.rigid = std::make_unique<btRigidBody>(info);
  // The user index lets the pair filter and gather map a Bullet object back to its slot.
  slot.rigid->setUserIndex(static_cast<int>(index));
  if (type == BodyType::KinematicPosition) {
    slot.rigid->setCollisionFlags(slot.rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A sleeping kinematic body would stop carrying and pushing.
    slot.rigid->setActivationState(DISABLE_DEACTIVATION);
  }
  // Tag and groups are set before the body enters the world: Bullet makes its
  // pairs at once, asking the pair filter.
  world.addRigidBody(slot.rigid.get(), to_bullet_mask(groups.membership), to_bullet_mask(groups.filter));
  return handle_of(index);
}

// Bumping the generation voids every outstanding handle to this slot before the index goes back on
// the free list.
void WorldImpl::erase(std::uint32_t index) {
  BodySlot& slot = slots[index];
  world.removeRigidBody(slot.rigid.get());
  slot.rigid.reset();
  slot.collision_shape.reset();
  slot.next_pose.reset();
  slot.owner_filter = false;
  ++slot.generation;
  free_slots.push_back(index);
}

// Copies the slot's groups into the broadphase proxy, then has Bullet refresh it, so existing
// pairs are rebuilt and the filter runs again. A body without a proxy is not in the world and is
// left alone.
void WorldImpl::refresh_pairs(BodySlot& slot) {
  btBroadphaseProxy* proxy = slot.rigid->getBroadphaseHandle();
  if (proxy == nullptr) return;
  proxy->m_collisionFilterGroup = to_bullet_mask(slot.groups.membership);
  proxy->m_collisionFilterMask = to_bullet_mask(slot.groups.filter);
  world.refreshBroadphaseProxy(slot.rigid.get());
}

// Each index is queued once however often it is set within a tick; the last pose wins.
void WorldImpl::set_next_pose(std::uint32_t index, const btTransform& pose) {
  BodySlot& slot = slots[index];
  if (!slot.next_pose) pending_poses.push_back(index);
  slot.next_pose = pose;
}

// Copies the Bullet basis transposed, so rotation[c] holds column c of the basis, which is local
// axis c expressed in world space.
geometry::PlacedShape WorldImpl::placed(std::uint32_t index) const {
  const BodySlot& slot = slots[index];
  const btTransform& transform = slot.rigid->getWorldTransform();
  geometry::PlacedShape result;
  result.shape = slot.shape;
  const btVector3& origin = transform.getOrigin();
  result.centre = {origin.x(), origin.y(), origin.z()};
  const btMatrix3x3& basis = transform.getBasis();
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) result.rotation[column][row] = basis[row][column];
  }
  return result;
}

// A mover collides with boxes and platforms, and with other characters only while players_collide
// is set.
CollisionGroups WorldImpl::mover_query_groups() const {
  return {GROUP_CHARACTERS, GROUP_BOXES | GROUP_PLATFORMS | (players_collide ? GROUP_CHARACTERS : 0U)};
}

// A stale handle gets an empty tag, so its filter ignores nothing and it is not treated as a
// vehicle.
SweepFilter WorldImpl::mover_filter(Body body) const {
  const BodySlot* slot = find(body);
  const ColliderTag tag = slot != nullptr ? slot->tag : ColliderTag{};
  return sweep_ignores(tag, tag.has(TAG_VEHICLE));
}

// Fills candidates with every body whose broadphase box overlaps low..high. The excluded body,
// bodies whose groups do not interact with query_groups, and tags the filter rejects are skipped.
// The list is cleared first, so it only holds the latest gather. Returning true keeps the
// broadphase walk going.
void WorldImpl::gather(btVector3 low, btVector3 high, std::optional<Body> excluded, const SweepFilter& filter,
                       CollisionGroups query_groups) {
  struct Collector final : btBroadphaseAabbCallback {
    WorldImpl* impl = nullptr;
    std::optional<Body> excluded;
    const SweepFilter* filter = nullptr;
    CollisionGroups query_groups;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto index = static_cast<std::uint32_t>(object->getUserIndex());
      const BodySlot& slot = impl->slots[index];
      if (excluded && impl->handle_of(index) == *excluded) return true;
      if (!groups_interact(query_groups, slot.groups)) return true;
      if (filter != nullptr && !filter->accepts(slot.tag)) return true;
      impl->candidates.push_back(QueryCandidate{index, impl->placed(index)});
      return true;
    }
  };
  candidates.clear();
  Collector collector;
  collector.impl = this;
  collector.excluded = excluded;
  collector.filter = &filter;
  collector.query_groups = query_groups;
  broadphase.aabbTest(low, high, collector);
}

// --- PhysicsWorld ---

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

bool PhysicsWorld::players_collide() const { return impl_->players_collide; }
// Only changes the flag. Existing bodies keep their groups until they are added or given a role
// again; mover queries see the new value at once.
void PhysicsWorld::set_players_collide(bool collide) { impl_->players_collide = collide; }

// Pending poses are applied first, so this step moves kinematic bodies to them. With zero
// substeps, Bullet takes exactly one step of time_step.
void PhysicsWorld::step() {
  for (std::uint32_t index : impl_->pending_poses) {
    BodySlot& slot = impl_->slots[index];
    if (!slot.rigid || !slot.next_pose) continue;
    // Only the world transform moves: Bullet derives the kinematic velocity
    // from the last interpolation transform, which pushes what it meets.
    slot.rigid->setWorldTransform(*slot.next_pose);
    slot.next_pose.reset();
  }
  impl_->pending_poses.clear();
  impl_->world.stepSimulation(time_step, 0, time_step);
}

// The shape and pose of a box whose full size is the transform's scale.
static std::expected<std::pair<Shape, btTransform>, PhysicsError> box_from(
    const vexa_core::world::Transform& transform) {
  // The pose is checked before the size, so a transform with both faults reports NonFinitePose.
  if (!is_finite(transform.translation) || !is_finite(transform.rotation)) {
    return std::unexpected(PhysicsError::NonFinitePose);
  }
  if (!is_finite(transform.scale)) return std::unexpected(PhysicsError::NonFiniteSize);
  // Worked case: scale (2, 0, −1) gives half extents (1, 0.0005, 0.5). The absolute value makes
  // mirrored scales positive, and the floor keeps flat boxes solid.
  const vexa_core::Vec3 half{std::max(std::abs(transform.scale.x) * 0.5F, min_half_extent),
                             std::max(std::abs(transform.scale.y) * 0.5F, min_half_extent),
                             std::max(std::abs(transform.scale.z) * 0.5F, min_half_extent)};
  return std::pair{Shape::box(half), btTransform(to_bullet(transform.rotation), to_bullet(transform.translation))};
}

std::expected<Body, PhysicsError> PhysicsWorld::add_box(BodyType type, const vexa_core::world::Transform& transform) {
  const auto box = box_from(transform);
  if (!box) return std::unexpected(box.error());
  // Plain boxes are in the boxes group and collide with every group.
  return impl_->insert(type, box->first, box->second, CollisionGroups{GROUP_BOXES, GROUP_ALL}, ColliderTag{});
}

std::expected<Body, PhysicsError> PhysicsWorld::add_static_box(const vexa_core::world::Transform& transform) {
  return add_box(BodyType::Fixed, transform);
}

std::expected<Body, PhysicsError> PhysicsWorld::add_dynamic_box(const vexa_core::world::Transform& transform) {
  return add_box(BodyType::Dynamic, transform);
}

// Builds two bodies with the same shape and pose. The fixed member (platforms, meeting characters)
// is what characters sweep against. The kinematic member (pushers, meeting boxes) shoves dynamic
// boxes. Only the fixed member is mapped to its partner.
std::expected<Body, PhysicsError> PhysicsWorld::add_kinematic_box(const vexa_core::world::Transform& transform) {
  const auto box = box_from(transform);
  if (!box) return std::unexpected(box.error());
  auto fixed = impl_->insert(BodyType::Fixed, box->first, box->second,
                             CollisionGroups{GROUP_PLATFORMS, GROUP_CHARACTERS}, ColliderTag{});
  if (!fixed) return fixed;
  auto kinematic = impl_->insert(BodyType::KinematicPosition, box->first, box->second,
                                 CollisionGroups{GROUP_PUSHERS, GROUP_BOXES}, ColliderTag{});
  // If the second insert fails, the first body is removed, so the call leaves the world as it was.
  if (!kinematic) {
    remove_body(*fixed);
    return kinematic;
  }
  impl_->kinematic_pairs[*fixed] = *kinematic;
  return fixed;
}

std::expected<Body, PhysicsError> PhysicsWorld::add_character(vexa_core::Vec3 position,
                                                              vexa_core::world::PlayerId player) {
  if (!is_finite(position)) return std::unexpected(PhysicsError::NonFinitePose);
  const btTransform pose(btQuaternion::getIdentity(), to_bullet(position));
  // The capsule is 2·0.5 + 2·0.4 = 1.8 m tall. Its tag pairs the player's id with the character
  // kind, which sweep_ignores and the owner filter match against.
  return impl_->insert(BodyType::KinematicPosition, Shape::capsule(0.5F, 0.4F), pose,
                       groups_of_role(BodyRole::Character, impl_->players_collide),
                       ColliderTag{player.value, TAG_CHARACTER});
}

// Removing a fixed member also removes its kinematic partner and drops the map entry.
void PhysicsWorld::remove_body(Body body) {
  if (impl_->find(body) == nullptr) return;
  if (auto pair = impl_->kinematic_pairs.find(body); pair != impl_->kinematic_pairs.end()) {
    const Body partner = pair->second;
    impl_->kinematic_pairs.erase(pair);
    if (impl_->find(partner) != nullptr) impl_->erase(partner.index);
  }
  impl_->erase(body.index);
}

void PhysicsWorld::set_body_role(Body body, BodyRole role) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr) return;
  // The groups depend on players_collide as it stands now, and the vehicle bit follows the role,
  // so that sweep filters see it.
  slot->groups = groups_of_role(role, impl_->players_collide);
  if (role == BodyRole::Vehicle) {
    slot->tag.kind |= TAG_VEHICLE;
  } else {
    slot->tag.kind &= ~TAG_VEHICLE;
  }
  impl_->refresh_pairs(*slot);
}

void PhysicsWorld::set_body_collider(Body body, const vexa_core::body::BodyParams& params, float scale) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr) return;
  const Shape shape = bodies::shape_of(params, scale);
  // A shape that is not finite and positive stays out of the engine.
  if (!shape_is_valid(shape)) return;
  slot->shape = shape;
  slot->collision_shape = make_collision_shape(shape);
  slot->rigid->setCollisionShape(slot->collision_shape.get());
  // Only a dynamic body gets its mass and inertia recomputed from the new volume; other bodies
  // stay at mass 0.
  if (slot->type == BodyType::Dynamic) {
    const float mass = shape_volume(shape);
    btVector3 inertia(0, 0, 0);
    slot->collision_shape->calculateLocalInertia(mass, inertia);
    slot->rigid->setMassProps(mass, inertia);
    slot->rigid->updateInertiaTensor();
  }
  // Bullet's cached pairs hold algorithms made for the old shape.
  impl_->refresh_pairs(*slot);
}

// The fixed member jumps at once, and its interpolation transform is set too, so Bullet derives no
// velocity for it. forceUpdateAllAabbs is off, so its box has to be updated by hand. The partner
// is queued through next_pose instead, so step moves it with a derived velocity that pushes boxes.
void PhysicsWorld::set_kinematic_pose(Body body, const Pose& pose) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr || !is_finite(pose.translation) || !is_finite(pose.rotation)) return;
  const btTransform transform(to_bullet(pose.rotation), to_bullet(pose.translation));
  slot->rigid->setWorldTransform(transform);
  slot->rigid->setInterpolationWorldTransform(transform);
  impl_->world.updateSingleAabb(slot->rigid.get());
  slot->rigid->activate(true);
  if (auto pair = impl_->kinematic_pairs.find(body); pair != impl_->kinematic_pairs.end()) {
    BodySlot* partner = impl_->find(pair->second);
    if (partner != nullptr && partner->type == BodyType::KinematicPosition) {
      impl_->set_next_pose(pair->second.index, transform);
    }
  }
}

// Setting an unchanged velocity is skipped, so a resting body is not woken.
void PhysicsWorld::set_velocity(Body body, vexa_core::Vec3 velocity) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr || slot->type != BodyType::Dynamic || !is_finite(velocity)) return;
  const btVector3 value = to_bullet(velocity);
  if (slot->rigid->getLinearVelocity() == value) return;
  slot->rigid->setLinearVelocity(value);
  slot->rigid->activate(true);
}

// Replaces the whole tag, dropping any vehicle bit, and turns on owner filtering for this body's
// pairs.
void PhysicsWorld::set_owner(Body body, vexa_core::world::PlayerId owner) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr) return;
  slot->tag = ColliderTag{owner.value, TAG_OWNED};
  slot->owner_filter = true;
  impl_->refresh_pairs(*slot);
}

// Any leftover force or torque is cleared first, even when the fraction is invalid or the body is
// not dynamic. Lift is buoyancy·2·g·mass·fraction, so buoyancy 0.5 when fully submerged cancels
// gravity. Damping is min(0.9, (|v| + 1)·fraction·drag·dt). For example, |v| 5, fraction 1, drag 2
// and dt 1/60 give 0.2, which scales linear and angular velocity by 0.8.
void PhysicsWorld::apply_buoyancy(Body body, float fraction, float buoyancy, float drag) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr) return;
  btRigidBody& rigid = *slot->rigid;
  if (!rigid.getTotalForce().isZero() || !rigid.getTotalTorque().isZero()) {
    rigid.clearForces();
    rigid.activate(true);
  }
  if (!(fraction > 0.0F) || !std::isfinite(fraction) || !std::isfinite(buoyancy) || !std::isfinite(drag)) return;
  if (slot->type == BodyType::Dynamic) {
    const float inverse_mass = rigid.getInvMass();
    // A zero inverse mass gives mass 0, so an infinitely heavy body gets no lift.
    const float mass = inverse_mass > 0.0F ? 1.0F / inverse_mass : 0.0F;
    const float lift = buoyancy * 2.0F * -gravity.y * mass * fraction;
    rigid.applyCentralForce(btVector3(0.0F, lift, 0.0F));
    rigid.activate(true);
    const btVector3 velocity = rigid.getLinearVelocity();
    const float damping = std::min(0.9F, (velocity.length() + 1.0F) * fraction * drag * time_step);
    const btVector3 damped = velocity * (1.0F - damping);
    if (damped != velocity) rigid.setLinearVelocity(damped);
    const btVector3 spin = rigid.getAngularVelocity();
    const btVector3 damped_spin = spin * (1.0F - damping);
    if (damped_spin != spin) rigid.setAngularVelocity(damped_spin);
  }
}

// Keeps the rotation of the pending pose if there is one, otherwise the current rotation, and
// replaces only the origin.
void PhysicsWorld::teleport_character(Body body, vexa_core::Vec3 position) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr || slot->type != BodyType::KinematicPosition || !is_finite(position)) return;
  btTransform next = slot->next_pose.value_or(slot->rigid->getWorldTransform());
  next.setOrigin(to_bullet(position));
  impl_->set_next_pose(body.index, next);
}

void PhysicsWorld::commit(Body body, vexa_core::Vec3 position, float yaw) {
  BodySlot* slot = impl_->find(body);
  if (slot == nullptr || slot->type != BodyType::KinematicPosition) return;
  if (!is_finite(position) || !std::isfinite(yaw)) return;
  // A half-angle quaternion about +Y. Yaw π/2 gives (0, 0.707, 0, 0.707).
  const btQuaternion rotation(0.0F, std::sin(yaw * 0.5F), 0.0F, std::cos(yaw * 0.5F));
  impl_->set_next_pose(body.index, btTransform(rotation, to_bullet(position)));
}

// --- reading ---

bool PhysicsWorld::contains(Body body) const { return impl_->find(body) != nullptr; }

std::optional<Pose> PhysicsWorld::pose(Body body) const {
  const BodySlot* slot = impl_->find(body);
  if (slot == nullptr) return std::nullopt;
  const btTransform& transform = slot->rigid->getWorldTransform();
  const btQuaternion rotation = transform.getRotation();
  // The rotation is read from the basis, so it reflects the transform as Bullet stores it.
  return Pose{from_bullet(transform.getOrigin()), {rotation.x(), rotation.y(), rotation.z(), rotation.w()}};
}

std::optional<BodyType> PhysicsWorld::body_type(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(slot->type) : std::nullopt;
}

std::optional<CollisionGroups> PhysicsWorld::groups(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(slot->groups) : std::nullopt;
}

std::optional<ColliderTag> PhysicsWorld::tag(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(slot->tag) : std::nullopt;
}

std::optional<vexa_core::Vec3> PhysicsWorld::linear_velocity(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(from_bullet(slot->rigid->getLinearVelocity())) : std::nullopt;
}

std::optional<vexa_core::Vec3> PhysicsWorld::angular_velocity(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(from_bullet(slot->rigid->getAngularVelocity())) : std::nullopt;
}

std::optional<vexa_core::Vec3> PhysicsWorld::applied_force(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(from_bullet(slot->rigid->getTotalForce())) : std::nullopt;
}

std::optional<Shape> PhysicsWorld::shape(Body body) const {
  const BodySlot* slot = impl_->find(body);
  return slot != nullptr ? std::optional(slot->shape) : std::nullopt;
}

std::optional<Body> PhysicsWorld::kinematic_partner(Body fixed_member) const {
  auto pair = impl_->kinematic_pairs.find(fixed_member);
  if (pair == impl_->kinematic_pairs.end()) return std::nullopt;
  return pair->second;
}

// Live bodies are all slots minus those on the free list.
std::size_t PhysicsWorld::body_count() const { return impl_->slots.size() - impl_->free_slots.size(); }

}  // namespace vexa_physics
