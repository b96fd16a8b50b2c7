#pragma once
// The physics world of one simulation, on Bullet: boxes for static, dynamic and
// moving objects, capsule bodies for player characters, collision roles, owner
// filtering for launched objects, buoyancy and drag, solid ray casts, and the
// shape sweeps, ground snap and body dispatch that the movers build on.
//
// Characters and driven vehicles are position-kinematic bodies moved by our own
// collide-and-slide controller (exact box and capsule casts on Bullet's broad
// phase); Bullet's solver moves the dynamic boxes.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "vexa_core/body/body_params.hpp"
#include "vexa_core/math/vec.hpp"
#include "vexa_core/time/fixed_step.hpp"
#include "vexa_core/world/character_state.hpp"
#include "vexa_core/world/ids.hpp"
#include "vexa_core/world/player_input.hpp"
#include "vexa_core/world/transform.hpp"
#include "vexa_physics/body.hpp"
#include "vexa_physics/controller.hpp"
#include "vexa_physics/medium.hpp"
#include "vexa_physics/mover_context.hpp"
#include "vexa_physics/shape.hpp"
#include "vexa_physics/traits.hpp"

namespace vexa_core::world {
struct World;
}

namespace vexa_physics {

// A rotation and a translation.
struct Pose {
  vexa_core::Vec3 translation;
  vexa_core::Quat rotation;
  friend constexpr bool operator==(const Pose&, const Pose&) = default;
};

// Why a body could not be added: the physics world refuses poses and sizes
// that are not finite, since one NaN would spread through the whole solver.
enum class PhysicsError { NonFinitePose, NonFiniteSize };
std::string_view describe(PhysicsError error);

// Decides whether a candidate collider counts for a sweep.
struct SweepFilter {
  ColliderTag ignored;      // a collider with exactly this tag is passed through
  bool is_vehicle = false;  // a vehicle passes through walking characters
  bool accepts(ColliderTag candidate) const;
};

// The predicate of a mover with `tag`: a character passes through what it
// launched; a driven vehicle passes through characters that are not vehicles.
SweepFilter sweep_ignores(ColliderTag tag, bool is_vehicle);

// The Bullet world and the body table behind PhysicsWorld (world_impl.hpp).
struct WorldImpl;

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static constexpr float time_step = vexa_core::time::tick_seconds;
  static constexpr vexa_core::Vec3 gravity{0.0F, -9.81F, 0.0F};

  bool players_collide() const;
  void set_players_collide(bool collide);

  // One engine step of 1/60 s: kinematic bodies go to their next poses, dynamic
  // bodies fall and collide.
  void step();

  // A box whose full size is the transform's scale.
  std::expected<Body, PhysicsError> add_box(BodyType type, const vexa_core::world::Transform& transform);
  std::expected<Body, PhysicsError> add_static_box(const vexa_core::world::Transform& transform);
  std::expected<Body, PhysicsError> add_dynamic_box(const vexa_core::world::Transform& transform);
  // A moving object: a fixed member (groups 8, 2) that characters stand on, and a
  // kinematic member (groups 4, 1) that pushes boxes. Returns the fixed member.
  std::expected<Body, PhysicsError> add_kinematic_box(const vexa_core::world::Transform& transform);
  // A kinematic capsule of half height 0.5 and radius 0.4 centred at the position.
  std::expected<Body, PhysicsError> add_character(vexa_core::Vec3 position, vexa_core::world::PlayerId player);

  void remove_body(Body body);
  void set_body_role(Body body, BodyRole role);
  void set_body_collider(Body body, const vexa_core::body::BodyParams& params, float scale);
  // Moves the fixed member at once; its kinematic partner follows in the next step.
  void set_kinematic_pose(Body body, const Pose& pose);
  void set_velocity(Body body, vexa_core::Vec3 velocity);
  void set_owner(Body body, vexa_core::world::PlayerId owner);
  void apply_buoyancy(Body body, float fraction, float buoyancy, float drag);
  void teleport_character(Body body, vexa_core::Vec3 position);

  // Copies each simulated pose into the Transform of the entity that carries the
  // Body as a component; the scale stays.
  void write_transforms(vexa_core::world::World& world) const;

  // A solid ray against every collider but the excluded body's; distances are in
  // multiples of `direction`. The hit point when its distance is below max_distance.
  std::optional<vexa_core::Vec3> raycast(vexa_core::Vec3 origin, vexa_core::Vec3 direction, float max_distance,
                                         std::optional<Body> excluded) const;

  // Reading bodies (none when the handle is stale).
  bool contains(Body body) const;
  std::optional<Pose> pose(Body body) const;
  std::optional<BodyType> body_type(Body body) const;
  std::optional<CollisionGroups> groups(Body body) const;
  std::optional<ColliderTag> tag(Body body) const;
  std::optional<vexa_core::Vec3> linear_velocity(Body body) const;
  std::optional<vexa_core::Vec3> angular_velocity(Body body) const;
  std::optional<vexa_core::Vec3> applied_force(Body body) const;
  std::optional<Shape> shape(Body body) const;
  std::optional<Body> kinematic_partner(Body fixed_member) const;
  std::size_t body_count() const;

  // --- primitives of the movers ---

  // Moves `shape` from `start` by `wanted` with the controller (slide, steps,
  // slopes, ground snap) and pushes the dynamic boxes met. The body is not moved.
  // The movement lists the obstacles met (valid until the next sweep).
  Movement sweep(const ControllerSettings& controller, Body body, const Shape& shape, const Pose& start,
                 vexa_core::Vec3 wanted);
  // Keeps a standing shape 0.02 m above the ground below `position`.
  GroundSnap ground_snap(Body body, const Shape& shape, vexa_core::Vec3 position) const;
  // The body's next kinematic pose: the position, turned by yaw about +Y.
  void commit(Body body, vexa_core::Vec3 position, float yaw);
  // Cleans the input, builds the shape at the traits' scale and runs the mover
  // of the body's kind. Returns the body stood on at the end of the tick.
  std::optional<Body> step_body(Body body, vexa_core::world::CharacterState& state,
                                const vexa_core::world::PlayerInput& input, const vexa_core::body::BodyParams& params,
                                const Traits& traits, const Medium& medium, bool carried);

 private:
  std::unique_ptr<WorldImpl> impl_;
};

// The cleaned input of step_body: sanitised, then all zero when frozen.
vexa_core::world::PlayerInput clean_input(const vexa_core::world::PlayerInput& input, bool frozen);

}  // namespace vexa_physics
