// One physics world with no notion of scene objects: PhysicsWorld3D over Bullet
// (btDiscreteDynamicsWorld), PhysicsWorld2D over Box2D 2.4. One face for both dimensions,
// PhysicsWorld<D>; each dimension's class adds what only its bodies have.
//
// Contract:
// - Step(dt) advances exactly one step of dt seconds (no hidden accumulator, no interpolation),
//   so two worlds that hold the same bodies, created and changed in the same order and stepped
//   alike, give bit-identical poses.
// - After each step, Events() lists the contacts and trigger overlaps that began in it (one per
//   pair of shapes), with points and normals. Storage is reused from step to step.
// - Bodies are referred to by BodyId; a removed body's id is stale and every call on it is a
//   no-op returning a neutral value (zero vector, identity, false).
// - Shape indices are those of BodyDesc::shapes, however the backend holds them (a 3D body's
//   solid and trigger shapes may sit on two Bullet objects, a 2D polygon on several fixtures).
// - Nothing non-finite enters the world (PhysicsGuard.hpp): a pose, rotation, velocity, force,
//   explosion, state, setting, shape or shape material holding a NaN or an infinity is refused
//   (the setter returns false and the body keeps what it had) and told to the refusal listener.
//   A body described with such values is made with them put back to rest at the origin (zero
//   sizes for a shape), and told too.
// - 3D angles are quaternions and radians per second; 2D angles are degrees (counter-clockwise)
//   and degrees per second.
// Depends on: platform/core/Math.hpp, Bullet and Box2D (hidden behind WorldBackend).
#pragma once

#include "platform/physics/Dimensions.hpp"
#include "platform/physics/PhysicsGuard.hpp"

#include <memory>
#include <span>

namespace sc::physics {

/// The library side of a world of dimension D (BulletWorld.hpp, Box2DWorld.hpp).
template <class D>
struct WorldBackend;

template <class D>
class PhysicsWorld {
public:
    using Vec = typename D::Vec;
    using Orientation = typename D::Rotation;
    using Spin = typename D::Spin;
    using Bounds = typename D::Bounds;
    using ShapeDesc = typename D::ShapeDesc;
    using BodyDesc = typename D::BodyDesc;
    using BodyState = typename D::BodyState;
    using StepEvents = typename D::StepEvents;
    using RayHit = typename D::RayHit;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Who hears of refused values (none by default: they are refused all the same).
    void SetRefusalListener(RefusalListener listener);

    /// World gravity (m/s²), default -9.81 along y.
    void SetGravity(Vec g);
    Vec Gravity() const;

    // --- Bodies -------------------------------------------------------------------------
    /// Adds a body; its shapes are copied. Allocates.
    BodyId CreateBody(const BodyDesc& desc);
    /// Removes the body at once; bodies that touched it wake up. Stale ids are ignored.
    void RemoveBody(BodyId id);
    bool IsValid(BodyId id) const;
    size_t BodyCount() const;
    /// A disabled body keeps its id, shapes and settings but takes no part in steps, contacts
    /// or ray casts; enabling it again costs no allocation. 3D: its forces are dropped.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;
    uint64_t UserData(BodyId id) const;
    void SetUserData(BodyId id, uint64_t userData);
    /// The body as it stands now (pose, velocities, settings, shapes): creating a body from it
    /// in another world moves it there. Allocates.
    BodyDesc Describe(BodyId id) const;

    // --- Shapes (changes take effect from the next step) --------------------------------
    bool SetShapes(BodyId id, std::span<const ShapeDesc> shapes);
    uint32_t ShapeCount(BodyId id) const;
    void SetShapeTrigger(BodyId id, uint32_t shape, bool trigger);
    bool IsShapeTrigger(BodyId id, uint32_t shape) const;
    void SetShapeLayer(BodyId id, uint32_t shape, uint32_t layer);
    /// World bounds of one shape.
    Bounds ShapeBounds(BodyId id, uint32_t shape) const;

    // --- Settings -----------------------------------------------------------------------
    /// Mass and damping together (PhysicsTypes.hpp). 3D: a mass of 0 makes a body that is not
    /// kinematic static. 2D: the mass is at least 1e-6.
    bool SetSettings(BodyId id, const BodySettings& settings);
    BodySettings Settings(BodyId id) const;
    /// The mass alone, as SetSettings.
    bool SetMass(BodyId id, float mass);
    float Mass(BodyId id) const;

    // --- State --------------------------------------------------------------------------
    Vec Position(BodyId id) const;
    Orientation Rotation(BodyId id) const;
    /// Teleports the body (no velocity is derived from the move) and wakes it.
    bool SetPose(BodyId id, Vec position, Orientation rotation);
    Vec Velocity(BodyId id) const;
    Spin AngularVelocity(BodyId id) const;
    bool SetVelocity(BodyId id, Vec v);
    bool SetAngularVelocity(BodyId id, Spin w);
    /// World position of the centre of mass.
    Vec WorldCenterOfMass(BodyId id) const;
    bool IsSleeping(BodyId id) const;
    /// Stops a body that moves and puts it to sleep until something wakes it.
    void Sleep(BodyId id);
    void WakeUp(BodyId id);
    /// Changes (to a value it never had) whenever the body may have moved, woken, or changed
    /// how it moves: any setter call on it, a step it took part in (a kinematic body only when
    /// it moved), being woken by a neighbour that changed. A body asleep, or a kinematic one
    /// standing still, keeps it from step to step. 0 for a stale id.
    uint64_t MotionStamp(BodyId id) const;
    /// A watched body bumps WatchedChangeStamp() whenever its motion stamp changes, and when it
    /// is removed: code keeping something about a few resting bodies among many tells at a
    /// glance that none of them changed. False for a stale id.
    bool SetWatched(BodyId id, bool watched);
    /// Shared by every world of both dimensions; grows whenever a watched body changes.
    static uint64_t WatchedChangeStamp();
    /// The body's full dynamic state, bit for bit (zeros for a stale id).
    BodyState GetState(BodyId id) const;
    /// Puts the body in `state` as taken from a body of the same shapes and settings (of this
    /// world or another): pose, motion, pending forces and sleep state all as they were there.
    /// Wakes nothing: neither the body (unless the state is awake) nor what touches it.
    bool SetState(BodyId id, const BodyState& state);

    // --- Forces (dynamic bodies only; wake the body) ------------------------------------
    /// Force and Acceleration accumulate until the next step; Impulse and VelocityChange
    /// change the velocity at once.
    bool ApplyForce(BodyId id, Vec v, ForceMode mode = ForceMode::Force);

    // --- Stepping and queries -----------------------------------------------------------
    /// Advances one step of dt seconds and collects the events that began in it. False (and
    /// nothing happens) when dt is not a positive finite number, or when called from inside a
    /// step (a 2D contact listener).
    bool Step(float dt);
    const StepEvents& Events() const;
    /// The dynamic bodies that were awake in the last step (so their poses may have changed),
    /// in a deterministic order. Reused storage, valid until the next step.
    const std::vector<BodyId>& MovedBodies() const;
    /// Closest hit along the ray within maxDistance (infinity allowed) on shapes whose layer is
    /// in layerMask; triggers are hit. `direction` need not be unit length.
    bool RayCast(Vec origin, Vec direction, RayHit& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = kRayMaskDefault) const;
    /// Number of steps taken since creation.
    uint64_t StepCount() const;

    using Backend = WorldBackend<D>;

protected:
    std::unique_ptr<Backend> impl_;
};

extern template class PhysicsWorld<Dim3>;
extern template class PhysicsWorld<Dim2>;

/// The 3D world: the shared face and what only Bullet's bodies have.
class PhysicsWorld3D final : public PhysicsWorld<Dim3> {
public:
    bool IsDynamic(BodyId id) const; ///< Mass > 0 and not kinematic.
    void SetKinematic(BodyId id, bool kinematic);
    bool IsKinematic(BodyId id) const;
    /// The key its contacts are worked out and solved by (BodyDesc3D::contactOrder).
    bool SetContactOrder(BodyId id, uint64_t key);
    void SetGravityOn(BodyId id, bool gravityOn);
    bool GravityOn(BodyId id) const;
    /// Lock bits (world axes); locked velocity components are zeroed at once.
    void SetConstraints(BodyId id, uint8_t locks);
    uint8_t Constraints(BodyId id) const;
    bool SetPosition(BodyId id, Vec3 position);
    bool SetRotation(BodyId id, Quat rotation);
    bool SetShapeMaterial(BodyId id, uint32_t shape, float friction, float restitution);
    /// World bounds of all shapes of a body.
    Bounds3 BodyBounds(BodyId id) const;
    /// Pushes the body away from `centre` (lowered by `upwardsModifier` on y) with `force`
    /// scaled by 1 − distance/radius, distance from the centre to the body's centre of mass;
    /// nothing beyond `radius`; radius 0 means no fall-off.
    bool ApplyExplosion(BodyId id, float force, Vec3 centre, float radius, float upwardsModifier = 0.0f,
                        ForceMode mode = ForceMode::Force);
    /// Appends the points of every contact and overlap standing now (not only those that
    /// began in the last step), for the debug overlay. Allocates only when `out` grows.
    void TouchingPoints(std::vector<ContactPoint3D>& out) const;

    /// A body of another world and the body of this world that mirrors it (same shapes and
    /// settings, same pose).
    struct Mirror {
        BodyId original;
        BodyId mirror;
    };
    /// Gives every two of the `mirrors` that touch here or in `originals`, at least one of them
    /// dynamic, the contacts their originals have there: the points (in both bodies' frames and
    /// in the world, with distances and normals), the impulses the solver applied and starts
    /// its next step from (friction and rolling included), their lifetimes and friction
    /// directions, the order of the two bodies and the thresholds. Two mirrors whose originals
    /// do not touch lose what they had. The next step then goes on from the contacts the
    /// originals' next step goes on from, asleep or not; a copy raises no contact event (the
    /// contact began in the other world). Trigger overlaps, and pairs where a body has several
    /// solid shapes, are left as they are. Mirrors that are stale, disabled or from this world
    /// are skipped. Allocates nothing once warm.
    void CopyContactsFrom(const PhysicsWorld3D& originals, std::span<const Mirror> mirrors);
    /// Whether every step recomputes the broadphase bounds of every body (the default) or only
    /// of those taking part in it (awake or moving). The results are the same either way: a
    /// body asleep or static stands where its bounds were made, and every setter that moves
    /// or stops one remakes them; the second skips the work for the bodies at rest.
    void SetRefreshAllBounds(bool all);
};

/// The 2D world: the shared face and what only Box2D's bodies have.
class PhysicsWorld2D final : public PhysicsWorld<Dim2> {
public:
    void SetBodyType(BodyId id, BodyType2D type);
    BodyType2D GetBodyType(BodyId id) const;
    bool SetGravityScale(BodyId id, float scale);
    void SetFixedRotation(BodyId id, bool on);
};

} // namespace sc::physics
