// The two dimensions the physics layer is written over: Dim3 (Bullet) and Dim2 (Box2D).
//
// Code that is the same in both (the world's face, the per-scene world, the body and collider
// components) is one template over a dimension; each dimension names here the types it works
// in. Positions are `Vec`, rotations `Rotation` (a quaternion in 3D, degrees about z in 2D) and
// angular velocities `Spin` (radians per second about world axes in 3D, degrees per second in
// 2D). The component types are named for the scene layer and declared where they live
// (Physics.hpp, Physics2D.hpp).
#pragma once

#include "platform/physics/PhysicsTypes.hpp"

namespace sc {
class Body;
class Body2D;
class Collider;
class Collider2D;
struct Collision;
struct Collision2D;
class PhysicsScene;
class PhysicsScene2D;
template <class D>
struct ContactOf;
template <class D>
struct RayHitOf;
template <class D>
class BodyBase;

namespace physics_detail {
template <class D>
struct WorldBody;
template <class D>
class SceneWorld;
} // namespace physics_detail
} // namespace sc

namespace sc::physics {

class PhysicsWorld3D;
class PhysicsWorld2D;

/// The names a dimension gives, in the order: its vector, rotation and angular velocity; its
/// world, the world's shape and body descriptions and body state; the scene layer's body,
/// collider, collision and scene handle. `Self` is the dimension itself.
template <class Self, class V, class R, class S, class WorldT, class Shape, class Desc, class State,
          class BodyT, class ColliderT, class CollisionT, class HandleT>
struct DimensionOf {
    using World = WorldT;
    using Vec = V;
    using Rotation = R;
    using Spin = S;
    using Bounds = BoundsOf<V>;
    using ShapeDesc = Shape;
    using BodyDesc = Desc;
    using BodyState = State;
    using ContactPoint = ContactPointOf<V>;
    using StepEvents = StepEventsOf<V>;
    using RayHit = WorldRayHitOf<V>;

    // The scene layer's types of this dimension.
    using Body = BodyT;
    using Collider = ColliderT;
    using Collision = CollisionT;
    using Contact = sc::ContactOf<Self>;
    using SceneRayHit = sc::RayHitOf<Self>;
    using SceneHandle = HandleT;
};

struct Dim3 : DimensionOf<Dim3, Vec3, Quat, Vec3, PhysicsWorld3D, ShapeDesc3D, BodyDesc3D, BodyState3D,
                          sc::Body, sc::Collider, sc::Collision, sc::PhysicsScene> {
    static constexpr bool k3D = true;
    /// How messages name the dimension ("the 3D physics").
    static constexpr const char* kName = "3D";
    /// A body's mass is kept at least this (a setter given less takes it).
    static constexpr float kMinBodyMass = 1e-7f;
};

struct Dim2 : DimensionOf<Dim2, Vec2, float, float, PhysicsWorld2D, ShapeDesc2D, BodyDesc2D, BodyState2D,
                          sc::Body2D, sc::Collider2D, sc::Collision2D, sc::PhysicsScene2D> {
    static constexpr bool k3D = false;
    static constexpr const char* kName = "2D";
    static constexpr float kMinBodyMass = 1e-6f;
};

} // namespace sc::physics
